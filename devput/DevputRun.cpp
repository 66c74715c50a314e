#include "devput/DevputRun.h"

#include <newdev.h>

#include <cstdio>

#include "core/text/Convert.h"
#include "core/text/LocalStamp.h"
#include "core/win/Error.h"
#include "core/win/Handle.h"
#include "core/win/Module.h"

namespace zel {
namespace {

// The one-run log in the current directory, created anew by each run; lines in the ANSI code
// page, each stamped with the user's short date and long time.
class TRunLog {
 public:
  TRunLog()
      : FFile(CreateFileW(kDevputLogName, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr)) {}

  void WriteLine(const std::wstring& message) {
    if (!FFile.IsValid()) return;
    std::string line = WideToAnsi(LocalStamp() + L": " + message) + "\r\n";
    DWORD written = 0;
    WriteFile(FFile.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }

 private:
  THandle FFile;
};

class TReporter {
 public:
  TReporter(TConsole& console, TRunLog& log) : FConsole(console), FLog(log) {}
  // Console and log.
  void Out(const std::wstring& message) {
    ConsoleOnly(message);
    FLog.WriteLine(message);
  }
  void ConsoleOnly(const std::wstring& message) { FConsole.WriteLine(WideToOem(message)); }

 private:
  TConsole& FConsole;
  TRunLog& FLog;
};

std::wstring Hex8(DWORD v) {
  wchar_t buf[16];
  swprintf(buf, 16, L"%08X", static_cast<unsigned>(v));
  return buf;
}

}  // namespace

BOOL TNewdevInstallCall::Update(HWND parent, const wchar_t* hardwareId, const wchar_t* infPath,
                                DWORD flags, BOOL* reboot) {
  // newdev is not a known DLL: a static import would be looked for beside the helper first, and
  // the helper runs elevated from a folder a user may have written to. Taken from the system
  // folder, and a newdev that cannot be bound fails the call with the loader's own error code,
  // which the exit code then carries like any other failure of the install call.
  using TUpdateDriver = BOOL(WINAPI*)(HWND, LPCWSTR, LPCWSTR, DWORD, PBOOL);
  TModule newdev = TModule::LoadFromSystemFolder(L"newdev.dll");
  if (!newdev.IsLoaded()) return FALSE;
  auto update = reinterpret_cast<TUpdateDriver>(
      reinterpret_cast<void*>(newdev.Entry("UpdateDriverForPlugAndPlayDevicesW")));
  const BOOL ok = update != nullptr && update(parent, hardwareId, infPath, flags, reboot);
  // The caller reads the call's error code: freeing the library must not replace it.
  const DWORD error = GetLastError();
  newdev.Free();
  SetLastError(error);
  return ok;
}

void TStdoutConsole::WriteLine(const std::string& oemText) {
  std::string line = oemText + "\r\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()),
            &written, nullptr);
}

DWORD RunDevput(const std::vector<std::wstring>& args, bool is64, TInstallCall& call,
                TConsole& console) {
  // "/d" is accepted for the caller's debug mode; nothing depends on it.
  bool debugSwitch = args.size() == 4 && args[3] == L"/d";
  (void)debugSwitch;

  TRunLog log;
  TReporter report(console, log);

  if (args.size() < 3) {
    std::wstring program = args.empty() ? std::wstring(L"devput32.exe") : args[0];
    report.Out(is64 ? std::wstring(L"Usage: devput64.exe <hardwareid> <inf_full_path>")
                    : L"Usage: " + program + L" <hardwareid> <inf_full_path>");
    return kDevputUsage;
  }

  const std::wstring& hardwareId = args[1];
  const std::wstring& infPath = args[2];
  report.Out(L"Install params");
  report.Out(L"<hardwareid>: " + hardwareId);
  report.Out(L"<inf_full_path>: " + infPath);

  // Touch check: shows a missing or locked INF before the install call reports its own error.
  {
    THandle touch(CreateFileW(infPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr));
    if (!touch.IsValid())
      report.Out(L"Touch file error: " + SysErrorText(GetLastError()));
    else
      report.Out(L"Success touch file");
  }

  // Any interface Windows shows during the install belongs to the program's window, if open.
  HWND parent = FindWindowW(L"TForm", L"ZEL");

  BOOL reboot = FALSE;
  DWORD result = 0;
  if (!call.Update(parent, hardwareId.c_str(), infPath.c_str(), INSTALLFLAG_FORCE, &reboot)) {
    result = GetLastError();
    if (result == ERROR_SUCCESS) result = kDevputFailedWithoutCode;
    report.Out(L"Failed to exec function, Code: " + std::to_wstring(result) + L" (" +
               SysErrorText(result) + L")");
    return result;
  }
  DWORD lastError = GetLastError();
  if (reboot) result += kDevputRebootFlag;
  report.ConsoleOnly(L"Success: " + SysErrorText(lastError));
  report.Out(L"ECode: $" + Hex8(result));
  return result;
}

}  // namespace zel
