#include "service/RequestMessages.h"

#include <windows.h>

#include "core/text/Convert.h"
#include "core/win/Handle.h"
#include "service/Digest.h"
#include "service/formats/RequestText.h"

namespace zel {
namespace {

std::wstring Two(int v) { return (v < 10 ? L"0" : L"") + std::to_wstring(v); }

}  // namespace

std::wstring BuildPhSuppMD5List(const std::wstring& tmpDir) {
  std::wstring dir = tmpDir;
  if (!dir.empty() && dir.back() != L'\\') dir += L'\\';
  std::wstring list;
  for (int i = 1; i <= 2; ++i) {
    const std::wstring file = dir + L"phsp" + std::to_wstring(i) + L".png";
    DWORD attrs = GetFileAttributesW(file.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY)) continue;
    list += L"#" + MD5DigestToStr(MD5File(file));
  }
  return PhSuppMD5ListLine(list);
}

int ScreenScale() {
  HDC dc = GetDC(nullptr);
  int dpi = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc != nullptr) ReleaseDC(nullptr, dc);
  return ScreenScalePercent(dpi);
}

std::optional<std::vector<std::wstring>> ReadInstallReport(const std::wstring& file) {
  if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  std::vector<std::wstring> lines;
  THandle f(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.IsValid()) return lines;
  std::string bytes;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(f.Get(), buf, sizeof(buf), &got, nullptr) && got > 0) bytes.append(buf, got);
  const std::wstring text = AnsiToWide(bytes);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of(L"\r\n", start);
    if (end == std::wstring::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + (text[end] == L'\r' && end + 1 < text.size() && text[end + 1] == L'\n' ? 2 : 1);
  }
  return lines;
}

std::wstring LocalReqDate() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  wchar_t sep[8] = L":";
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, sep, 8) == 0) lstrcpyW(sep, L":");
  return std::to_wstring(t.wYear) + L"-" + Two(t.wMonth) + L"-" + Two(t.wDay) + L" " +
         Two(t.wHour) + sep + Two(t.wMinute) + sep + Two(t.wSecond);
}

}  // namespace zel
