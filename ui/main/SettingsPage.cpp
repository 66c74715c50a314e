// Page of the main window: settings.
#include "ui/main/MainForm.h"

namespace zel::ui {

void TMainForm::BuildSettingsPage(TPanel&) {}

void TMainForm::ShowSettingsPage(bool) {}

}  // namespace zel::ui
