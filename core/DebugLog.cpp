#include "core/DebugLog.h"

#include <windows.h>

#include "core/text/Convert.h"
#include "core/win/Handle.h"

namespace zel {
namespace {

// Worker threads log too: one lock keeps their lines whole and none is lost.
class TLogLock {
 public:
  TLogLock() { InitializeCriticalSection(&FSection); }
  ~TLogLock() { DeleteCriticalSection(&FSection); }
  void Enter() { EnterCriticalSection(&FSection); }
  void Leave() { LeaveCriticalSection(&FSection); }

 private:
  CRITICAL_SECTION FSection;
};

TLogLock& Lock() {
  static TLogLock lock;
  return lock;
}

volatile LONG GDebugMode = 0;
std::wstring GDebugLogFile;

}  // namespace

bool IsDebugMode() { return GDebugMode != 0; }
void SetDebugMode(bool on) { InterlockedExchange(&GDebugMode, on ? 1 : 0); }

void SetDebugLogFile(const std::wstring& path) {
  Lock().Enter();
  GDebugLogFile = path;
  Lock().Leave();
}

std::wstring DebugLogFile() {
  Lock().Enter();
  std::wstring path = GDebugLogFile;
  Lock().Leave();
  return path;
}

std::wstring LocalStamp() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t date[128] = L"";
  wchar_t time[128] = L"";
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, 128);
  GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &now, nullptr, time, 128);
  return std::wstring(date) + L" " + time;
}

int AppendLogLine(const std::wstring& file, const std::wstring& line, bool create) {
  try {
    THandle f(CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                          nullptr));
    if (!f.IsValid()) return kAppendLogNoFile;
    std::string bytes = WideToAnsi(line) + "\r\n";
    DWORD written = 0;
    WriteFile(f.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    return kAppendLogOk;
  } catch (...) {
    return kAppendLogNoFile;
  }
}

void DebugLog(const std::wstring& message) {
  if (!IsDebugMode()) return;
  Lock().Enter();
  if (!GDebugLogFile.empty()) AppendLogLine(GDebugLogFile, LocalStamp() + L": " + message, true);
  Lock().Leave();
}

}  // namespace zel
