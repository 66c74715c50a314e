#pragma once
// Conversions at the program's edges: inside, text is UTF-16 (std::wstring).
#include <string>

namespace zel {

std::string WideToUtf8(const std::wstring& s);
std::wstring Utf8ToWide(const std::string& s);
// The system's ANSI code page (files such as logs) and OEM code page (console output).
std::string WideToAnsi(const std::wstring& s);
std::wstring AnsiToWide(const std::string& s);
std::string WideToOem(const std::wstring& s);
std::wstring OemToWide(const std::string& s);

}  // namespace zel
