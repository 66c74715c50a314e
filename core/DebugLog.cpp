#include "core/DebugLog.h"

#include <windows.h>

#include <cstdio>

#include "core/text/Convert.h"
#include "core/text/LocalStamp.h"
#include "core/win/Handle.h"
#include "core/win/Lock.h"

namespace zel {
namespace {

// Worker threads log too: one lock keeps their lines whole and none is lost.
TCriticalSection& Lock() {
  static TCriticalSection lock;
  return lock;
}

volatile LONG GDebugMode = 0;
std::wstring GDebugLogFile;

}  // namespace

bool IsDebugMode() { return GDebugMode != 0; }
void SetDebugMode(bool on) { InterlockedExchange(&GDebugMode, on ? 1 : 0); }

void SetDebugLogFile(const std::wstring& path) {
  TLocked lock(Lock());
  GDebugLogFile = path;
}

std::wstring DebugLogFile() {
  TLocked lock(Lock());
  return GDebugLogFile;
}

std::wstring DebugLogName(const std::wstring& pTmpDir, const TLogTime& t) {
  wchar_t stamp[64];
  swprintf(stamp, 64, L"%04u_%02u_%02u_%02u_%02u_%02u", t.Year, t.Month, t.Day, t.Hour, t.Minute,
           t.Second);
  return pTmpDir + L"debug_" + stamp + L".log";
}

void StartDebugLog(const std::wstring& pTmpDir) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  SetDebugLogFile(DebugLogName(
      pTmpDir, {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond}));
  ClearDebugLog();
}

void ClearDebugLog() {
  TLocked lock(Lock());
  if (!GDebugLogFile.empty()) DeleteFileW(GDebugLogFile.c_str());
}

int AppendLogLine(const std::wstring& file, const std::wstring& line, bool create) {
  try {
    THandle f(CreateFileW(file.c_str(), GENERIC_READ | FILE_APPEND_DATA,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.IsValid())
      return GetLastError() == ERROR_FILE_NOT_FOUND && !create ? kAppendLogNoFile
                                                               : kAppendLogFailed;
    std::string bytes = WideToAnsi(line) + "\r\n";
    LARGE_INTEGER size{};
    if (GetFileSizeEx(f.Get(), &size) && size.QuadPart > 0) {
      // Saving a list of lines ends its last line: do the same for a file that lacks it.
      LARGE_INTEGER last;
      last.QuadPart = size.QuadPart - 1;
      char tail = 0;
      DWORD got = 0;
      if (SetFilePointerEx(f.Get(), last, nullptr, FILE_BEGIN) &&
          ReadFile(f.Get(), &tail, 1, &got, nullptr) && got == 1 && tail != '\n')
        bytes = "\r\n" + bytes;
    }
    DWORD written = 0;
    if (!WriteFile(f.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size())
      return kAppendLogFailed;
    return kAppendLogOk;
  } catch (...) {
    return kAppendLogFailed;
  }
}

void DebugLog(const std::wstring& message) {
  if (!IsDebugMode()) return;
  try {
    std::wstring text = LocalStamp() + L": " + message;
    TLocked lock(Lock());
    if (!GDebugLogFile.empty()) AppendLogLine(GDebugLogFile, text, true);
  } catch (...) {
    // The log never disturbs the work it describes.
  }
}

void WriteDebugDump(const std::wstring& dir, const std::wstring& name, const std::string& bytes) {
  if (!IsDebugMode() || dir.empty()) return;
  std::wstring path = dir;
  if (path.back() != L'\\') path += L'\\';
  THandle f(CreateFileW((path + name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.IsValid()) return;
  DWORD written = 0;
  if (!bytes.empty())
    WriteFile(f.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace zel
