// Page of the main window: request.
#include "ui/main/MainForm.h"

namespace zel::ui {

void TMainForm::BuildRequestPage(TPanel&) {}

void TMainForm::ShowRequestPage(bool) {}

}  // namespace zel::ui
