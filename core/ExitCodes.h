#pragma once
// The exit codes of every command of the program, in one place. Scripts rely on them; the
// README's table is written from this one.
namespace zel {

enum TExitCode : int {
  kExitOk = 0,              // done; nothing to do, or a scan found nothing newer
  kExitUpdatesFound = 1,    // a scan found newer drivers
  kExitUsage = 2,           // unknown command or bad arguments
  kExitNoService = 3,       // the driver service could not be reached
  kExitServiceError = 4,    // the driver service answered with an error or broke a limit
  kExitLocalFailure = 5,    // inventory, settings, constants or files failed on this machine
  kExitSomeFailed = 6,      // install/backup/restore: some devices failed (wins over 7)
  kExitRestartNeeded = 7,   // done, but Windows must restart
  kExitCancelled = 8,       // the user cancelled (Ctrl+C)
  kExitNeedAdmin = 9,       // administrator rights are needed
};

// One line of text per code, for --help and messages.
inline const wchar_t* ExitCodeText(int code) {
  switch (code) {
    case kExitOk: return L"done; nothing newer found or nothing to do";
    case kExitUpdatesFound: return L"the scan found newer drivers";
    case kExitUsage: return L"unknown command or bad arguments";
    case kExitNoService: return L"the driver service could not be reached";
    case kExitServiceError: return L"the driver service answered with an error";
    case kExitLocalFailure: return L"a local failure (inventory, settings, constants, files)";
    case kExitSomeFailed: return L"some devices failed";
    case kExitRestartNeeded: return L"done, but Windows must restart";
    case kExitCancelled: return L"cancelled";
    case kExitNeedAdmin: return L"administrator rights are needed";
    default: return L"";
  }
}

}  // namespace zel
