#pragma once
// Debug mode and the debug log. Nothing is written unless debug mode is on.
#include <string>

namespace zel {

bool IsDebugMode();
void SetDebugMode(bool on);

// The debug log's full path, fixed once at start.
void SetDebugLogFile(const std::wstring& path);
std::wstring DebugLogFile();

// One line "<short date> <long time>: <message>" (CR LF, ANSI code page) when debug mode is on.
// Safe from any thread; never raises.
void DebugLog(const std::wstring& message);

constexpr int kAppendLogOk = 0;
constexpr int kAppendLogNoFile = 10;
// Appends one line (CR LF added) to a text file in the ANSI code page. A missing file is
// created only when create is set; otherwise the result is kAppendLogNoFile. Never raises.
int AppendLogLine(const std::wstring& file, const std::wstring& line, bool create);

// "<short date> <long time>" of the user's locale for now.
std::wstring LocalStamp();

}  // namespace zel
