// "backup DIR": the inventory, then every device's driver files into a folder per device below
// DIR, one progress line per device and a summary at the end.
#include <windows.h>

#include "cli/CliCommands.h"
#include "cli/CliMachine.h"
#include "core/win/Error.h"
#include "devices/DevEnum.h"
#include "install/backup/BackupThread.h"

namespace zel::cli {
namespace {

// The backup worker reports through this view: each report becomes one console line, and a reset
// of the progress prints nothing.
class TConsoleBackupView : public TBackupView {
 public:
  void ResetBackupProgress() override {}
  // The position is right-aligned to the width of the total so the lines stay in columns. For
  // example, max 120 and pos 7 give "[  7/120] " followed by the device name.
  void ShowBackupProgress(int max, int pos, const std::wstring& devName) override {
    std::wstring count = std::to_wstring(max);
    std::wstring at = std::to_wstring(pos);
    if (at.size() < count.size()) at.insert(0, count.size() - at.size(), L' ');
    Out(L"[" + at + L"/" + count + L"] " + devName + L"\r\n");
  }
};

// Ctrl+C asks the worker to stop after the file it is copying.
TBackupThread* volatile GRunning = nullptr;

// Console control handlers run on their own thread. Only Ctrl+C and Ctrl+Break are taken;
// returning TRUE keeps the process alive until the worker stops, and FALSE passes any other event,
// such as closing the console, to the next handler. GRunning is read once into t, so the call uses
// the value that was checked.
BOOL WINAPI OnConsoleBreak(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  if (TBackupThread* t = GRunning) t->Terminate();
  return TRUE;
}

// GetFullPathNameW returns 0 on failure, or the size it needs when the buffer is too small. In
// both cases the path is kept as given. A relative "out" with the current folder C:\tmp becomes
// "C:\tmp\out".
std::wstring FullPath(const std::wstring& path) {
  wchar_t buf[MAX_PATH * 2];
  DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 2, buf, nullptr);
  return n == 0 || n >= MAX_PATH * 2 ? path : std::wstring(buf, n);
}

// The heading and its count come first, so a kind with no devices still prints its line with 0.
void ListDevices(const std::vector<TBackupDeviceResult>& results,
                 TBackupDeviceResult::TKind kind, const wchar_t* title) {
  int n = 0;
  for (const TBackupDeviceResult& r : results) n += r.Kind == kind;
  Out(L"  " + std::wstring(title) + L": " + std::to_wstring(n) + L"\r\n");
  for (const TBackupDeviceResult& r : results)
    if (r.Kind == kind) Out(L"    " + r.DevName + L"\r\n");
}

}  // namespace

int RunBackup(const TParsedArgs& args) {
  std::wstring dir = args.Positional();
  if (dir.empty()) {
    Err(L"zelcli: backup needs the folder to back up into (zelcli backup DIR)\r\n");
    return kExitUsage;
  }
  // The worker and the summary line both get the absolute folder.
  dir = FullPath(dir);
  TCliMachine m;
  PrepareMachine(m, args);

  TDrvList devices;
  TGUIDList classes;
  if (!TakeInventory(devices, classes)) return kExitLocalFailure;

  // env holds pointers to devices and m.Vars. Both outlive the worker, because WaitForWorker
  // returns before this function does.
  TBackupEnv env;
  env.DrvList = &devices;
  env.Vars = &m.Vars;
  TConsoleBackupView view;
  TBackupThread backup(env, view);
  backup.FSaveDir = dir;
  // GRunning is set before the handler is installed, and cleared only after it is removed. A
  // Ctrl+C therefore never reaches a thread object that has gone out of scope.
  GRunning = &backup;
  SetConsoleCtrlHandler(OnConsoleBreak, TRUE);
  backup.Start();
  WaitForWorker(backup);
  SetConsoleCtrlHandler(OnConsoleBreak, FALSE);
  GRunning = nullptr;

  // A failed run prints only its error, with no summary.
  if (backup.Outcome == TBackupOutcome::Failed) {
    Err(L"zelcli: the backup failed: " + backup.ErrMsg + L"\r\n");
    return kExitLocalFailure;
  }
  int files = 0, failedCopies = 0, notWritten = 0;
  for (const TBackupDeviceResult& r : backup.Results) {
    files += r.Files;
    failedCopies += r.FailedCopies;
    notWritten += r.Kind == TBackupDeviceResult::NotWritten;
  }
  Out(L"\r\nBackup " + std::wstring(BackupOutcomeText(backup.Outcome)) + L": " + dir + L"\r\n");
  // "N of M" shows how many inventoried devices got a result; a stopped run can have fewer.
  Out(L"  devices: " + std::to_wstring(backup.Results.size()) + L" of " +
      std::to_wstring(devices.Count()) + L"\r\n");
  Out(L"  files copied: " + std::to_wstring(files) + L"\r\n");
  ListDevices(backup.Results, TBackupDeviceResult::InfMissing, L"devices whose INF was not found");
  ListDevices(backup.Results, TBackupDeviceResult::NoFiles,
              L"devices whose driver files were not found");
  // Devices that could not be written are listed only when there are some. The two lists above
  // always print, even at 0.
  if (notWritten > 0)
    ListDevices(backup.Results, TBackupDeviceResult::NotWritten,
                L"devices that could not be written");
  if (failedCopies > 0) Out(L"  files that could not be copied: " + std::to_wstring(failedCopies) + L"\r\n");

  // A stop by Ctrl+C decides the exit code even when some copies failed.
  if (backup.Outcome == TBackupOutcome::Stopped) return kExitCancelled;
  return notWritten > 0 || failedCopies > 0 ? kExitSomeFailed : kExitOk;
}

}  // namespace zel::cli
