#include "ui/dialogs/DialogHeader.h"

namespace zel::ui {

bool TDialogHeader::Create(HWND form, int width) {
  if (!FPicture.Create(form, 0, 0, width, kHeight, L"bg_window_header")) return false;
  FPicture.SetStretch(true);
  FPicture.SetDragsWindow(true);
  FIcon.Create(FPicture.Hwnd(), 15, 4, 32, 32);
  FTitle.Create(FPicture.Hwnd(), 57, 10, width - 57 - 40, 22, L"");
  FTitle.SetColor(RGB(255, 255, 255));
  TFontSpec title;
  title.Points = 11;
  title.Bold = true;
  FTitle.SetFont(title);
  FTitle.ForwardMouseTo(&FPicture);
  // The close button stands 26 pixels from the right edge (472 on a 498-pixel dialog).
  FClose.Create(FPicture.Hwnd(), width - 26, 13, 14, 14, L"btn_close", L"");
  return true;
}

}  // namespace zel::ui
