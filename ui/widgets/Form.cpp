#include "ui/widgets/Form.h"

namespace zel::ui {

bool TForm::CreateForm(const wchar_t* className, HWND owner, int w, int h, const std::wstring& caption,
                       COLORREF color, bool toolWindow) {
  FColor = color;
  DWORD style = WS_POPUP | WS_CLIPCHILDREN | (toolWindow ? 0 : WS_SYSMENU | WS_MINIMIZEBOX);
  DWORD ex = WS_EX_CONTROLPARENT | (toolWindow ? WS_EX_TOOLWINDOW : 0);
  return CreateWnd(className, style, ex, owner, 0, 0, w, h, caption);
}

void TForm::SetColor(COLORREF color) {
  FColor = color;
  Invalidate();
}

void TForm::SetFrameColor(COLORREF color) {
  FFrame = color;
  Invalidate();
}

void TForm::CenterOn(HWND window) {
  RECT area;
  if (window && IsWindow(window))
    GetWindowRect(window, &area);
  else
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const int w = Width(), h = Height();
  MoveTo(area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - h) / 2);
}

int TForm::ShowModal() {
  if (!Alive()) return kMrCancel;
  HWND owner = GetWindow(Hwnd(), GW_OWNER);
  const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  FModalResult = kMrNone;
  FInModal = true;
  BeforeShow();
  ShowWindow(Hwnd(), SW_SHOW);
  SetForegroundWindow(Hwnd());
  MSG msg;
  while (FModalResult == kMrNone && Alive()) {
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // hand the quit on to the outer loop
      FModalResult = kMrCancel;
      break;
    }
    if (got < 0) break;
    if (msg.message == WM_KEYDOWN && (msg.hwnd == Hwnd() || IsChild(Hwnd(), msg.hwnd)) && KeyPreview(msg.wParam))
      continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  FInModal = false;
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  if (Alive()) ShowWindow(Hwnd(), SW_HIDE);
  Closed();
  return FModalResult == kMrNone ? kMrCancel : FModalResult;
}

void TForm::Close() {
  if (!CanClose()) return;
  if (FInModal) {
    if (FModalResult == kMrNone) FModalResult = kMrCancel;
  } else {
    Show(false);
    Closed();
  }
}

LRESULT TForm::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE:
      Close();
      return 0;
    case WM_KEYDOWN:
      if (KeyPreview(wParam)) return 0;
      break;
  }
  return TWindow::HandleMessage(msg, wParam, lParam);
}

void TForm::Paint(HDC dc, const RECT& client) {
  TGdiObject brush(CreateSolidBrush(FColor));
  FillRect(dc, &client, brush.Brush());
  PaintBackground(dc, client);
  if (FFrame != CLR_INVALID) {
    TGdiObject frame(CreateSolidBrush(FFrame));
    FrameRect(dc, &client, frame.Brush());
  }
}

}  // namespace zel::ui
