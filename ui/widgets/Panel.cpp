#include "ui/widgets/Panel.h"

namespace zel::ui {

bool TPanel::Create(HWND parent, int x, int y, int w, int h, COLORREF color, const std::wstring& name) {
  FColor = color;
  return CreateWnd(L"ZelPanel", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, parent, x, y, w, h,
                   name);
}

void TPanel::SetColor(COLORREF color) {
  FColor = color;
  Invalidate();
}

void TPanel::SetBackground(TPicture picture) {
  FBackground = std::move(picture);
  Invalidate();
}

void TPanel::SetFrameColor(COLORREF color) {
  FFrame = color;
  Invalidate();
}

void TPanel::Paint(HDC dc, const RECT& client) {
  TGdiObject brush(CreateSolidBrush(FColor));
  FillRect(dc, &client, brush.Brush());
  FBackground.Draw(dc, 0, 0, client.right, client.bottom);
  if (FFrame != CLR_INVALID) {
    TGdiObject frame(CreateSolidBrush(FFrame));
    FrameRect(dc, &client, frame.Brush());
  }
}

bool TPageControl::Create(HWND parent, int x, int y, int w, int h, const std::wstring& name) {
  return CreateWnd(L"ZelPages", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, parent, x, y, w, h,
                   name);
}

TPanel& TPageControl::AddPage(const std::wstring& name, COLORREF color) {
  RECT client;
  GetClientRect(Hwnd(), &client);
  FPages.push_back(std::make_unique<TPanel>());
  TPanel& page = *FPages.back();
  page.Create(Hwnd(), 0, 0, client.right, client.bottom, color, name);
  if (FActive < 0)
    FActive = 0;
  else
    page.Show(false);
  return page;
}

void TPageControl::SetActivePage(int index) {
  if (index < 0 || index >= PageCount()) return;
  FActive = index;
  for (int i = 0; i < PageCount(); ++i) FPages[static_cast<size_t>(i)]->Show(i == index);
}

}  // namespace zel::ui
