// What every page shares: its blue title.
#include "ui/main/PageHost.h"

namespace zel::ui {

void MakeTitle(TLabel& title, HWND parent, int x, int y, int w) {
  title.Create(parent, x, y, w, 26, L"");
  TFontSpec f;
  f.Points = 13;
  f.Bold = true;
  title.SetFont(f);
  title.SetColor(Rgb(0x1565C0));
}

void FitTitle(TLabel& title) {
  title.AutoSize();
  RECT b = title.Bounds();
  title.SetBounds(b.left, b.top, b.right - b.left + 10, b.bottom - b.top);
}

}  // namespace zel::ui
