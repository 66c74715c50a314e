// Page of the main window: tools.
#include "ui/main/MainForm.h"

namespace zel::ui {

void TMainForm::BuildToolsPage(TPanel&) {}

void TMainForm::ShowToolsPage(bool) {}

}  // namespace zel::ui
