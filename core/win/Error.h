#pragma once
// The one error type of the platform layer: a failing Win32 call, with the API's name and the
// code captured right at the call site.
#include <windows.h>

#include <stdexcept>
#include <string>

namespace zel {

class EOSError : public std::runtime_error {
 public:
  EOSError(const wchar_t* api, DWORD code);
  DWORD Code() const { return FCode; }
  const std::wstring& Api() const { return FApi; }
  // "<api> failed: <system text> (<code>)"
  std::wstring Text() const;

 private:
  std::wstring FApi;
  DWORD FCode;
};

// Throws EOSError with GetLastError() (read first, before anything can change it).
[[noreturn]] void RaiseLastOSError(const wchar_t* api);
[[noreturn]] void RaiseOSError(const wchar_t* api, DWORD code);

// The text of any exception, for a log line or a message shown to the user. The texts our
// exceptions carry in what() are UTF-8 (EOSError's holds the system's message, which may be
// Russian or Japanese); this is the one place they become UTF-16. An EOSError gives its full
// Text() with the code.
std::wstring ExceptionText(const std::exception& e);

// The system's message for a Win32 or setup error code, inserts ignored, with trailing blanks,
// control characters and full stops removed. Empty when the system has no text for it.
std::wstring SysErrorText(DWORD code);

}  // namespace zel
