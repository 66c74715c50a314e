// Page of the main window: backup.
#include "ui/main/MainForm.h"

namespace zel::ui {

void TMainForm::BuildBackupPage(TPanel&) {}

void TMainForm::ShowBackupPage(bool) {}

}  // namespace zel::ui
