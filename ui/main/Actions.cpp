// Installing and backing up from the main window: the rights check, the elevated restart, the
// install and backup windows and the schedules that open them after a restart.
#include "core/DebugLog.h"
#include "ui/main/MainForm.h"

namespace zel::ui {

void TMainForm::DoInstallDriver(const std::wstring& uid) {
  DebugLog(L"  TMainForm install requested for " + (uid.empty() ? std::wstring(L"all") : uid));
}

void TMainForm::BackupButtonClick() { DebugLog(L"  TMainForm backup requested"); }

}  // namespace zel::ui
