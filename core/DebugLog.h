#pragma once
// Debug mode and the debug log. Nothing is written unless debug mode is on.
#include <string>

namespace zel {

bool IsDebugMode();
void SetDebugMode(bool on);

// The debug log's full path, fixed once at start.
void SetDebugLogFile(const std::wstring& path);
std::wstring DebugLogFile();

struct TLogTime {
  unsigned Year, Month, Day, Hour, Minute, Second;
};

// PTmpDir + "debug_" + "yyyy_mm_dd_hh_nn_ss" of the given local time + ".log".
std::wstring DebugLogName(const std::wstring& pTmpDir, const TLogTime& localTime);
// Names the log of this run after the current local time and deletes a file of that name.
void StartDebugLog(const std::wstring& pTmpDir);
// Deletes the log of this run (debug mode turned on later starts it afresh).
void ClearDebugLog();

// One line "<short date> <long time>: <message>" (CR LF, ANSI code page) when debug mode is on.
// Lines from several threads are serialised. Never raises.
void DebugLog(const std::wstring& message);

constexpr int kAppendLogOk = 0;
constexpr int kAppendLogFailed = 1;
constexpr int kAppendLogNoFile = 10;
// Appends one line (CR LF added) to a text file in the ANSI code page, as if the file's lines
// were read, the line added and all saved again: a last line without its line break gets one.
// A missing file is created only when create is set; otherwise the result is kAppendLogNoFile.
// kAppendLogFailed when the file cannot be opened or written. Never raises.
int AppendLogLine(const std::wstring& file, const std::wstring& line, bool create);

// In debug mode, writes bytes as the file dir + name (dir with or without its closing
// backslash), replacing it: the dumps and copies debug mode keeps. A file that cannot be
// written is skipped; it is a diagnostic, never a reason to fail. Never raises.
void WriteDebugDump(const std::wstring& dir, const std::wstring& name, const std::string& bytes);

}  // namespace zel
