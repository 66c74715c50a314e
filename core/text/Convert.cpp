/*
 * Converts between UTF-16 std::wstring and UTF-8, the ANSI code page or the OEM code page, all
 * through two helpers. Each helper calls the Windows conversion once to measure the result and
 * once to fill it.
 */
#include "core/text/Convert.h"

#include <windows.h>

namespace zel {
namespace {

std::string FromWide(UINT cp, const std::wstring& s) {
  if (s.empty()) return {};
  // With an explicit length no terminator is counted or written, so the result has exactly n
  // characters. A failed measure returns 0 and gives an empty string.
  int n = WideCharToMultiByte(cp, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr,
                              nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(cp, 0, s.data(), static_cast<int>(s.size()), &out[0], n, nullptr, nullptr);
  return out;
}

std::wstring ToWide(UINT cp, const std::string& s) {
  if (s.empty()) return {};
  // Same two-pass pattern, from multibyte to wide.
  int n = MultiByteToWideChar(cp, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(cp, 0, s.data(), static_cast<int>(s.size()), &out[0], n);
  return out;
}

}  // namespace

std::string WideToUtf8(const std::wstring& s) { return FromWide(CP_UTF8, s); }
std::wstring Utf8ToWide(const std::string& s) { return ToWide(CP_UTF8, s); }
std::string WideToAnsi(const std::wstring& s) { return FromWide(CP_ACP, s); }
std::wstring AnsiToWide(const std::string& s) { return ToWide(CP_ACP, s); }
std::string WideToOem(const std::wstring& s) { return FromWide(CP_OEMCP, s); }
std::wstring OemToWide(const std::string& s) { return ToWide(CP_OEMCP, s); }

}  // namespace zel
