#include "core/win/Error.h"

#include "core/text/Convert.h"

namespace zel {

EOSError::EOSError(const wchar_t* api, DWORD code)
    : std::runtime_error(WideToUtf8(std::wstring(api) + L" failed: " + SysErrorText(code))),
      FApi(api),
      FCode(code) {}

std::wstring EOSError::Text() const {
  return FApi + L" failed: " + SysErrorText(FCode) + L" (" + std::to_wstring(FCode) + L")";
}

void RaiseLastOSError(const wchar_t* api) {
  DWORD code = GetLastError();
  throw EOSError(api, code);
}

void RaiseOSError(const wchar_t* api, DWORD code) { throw EOSError(api, code); }

std::wstring ExceptionText(const std::exception& e) {
  if (const auto* os = dynamic_cast<const EOSError*>(&e)) return os->Text();
  return Utf8ToWide(e.what());
}

std::wstring SysErrorText(DWORD code) {
  wchar_t* buf = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::wstring text;
  if (n != 0 && buf != nullptr) text.assign(buf, n);
  if (buf != nullptr) LocalFree(buf);
  while (!text.empty() && (text.back() <= L' ' || text.back() == L'.')) text.pop_back();
  return text;
}

}  // namespace zel
