#include "ui/dialogs/WaitForm.h"

#include <memory>

namespace zel::ui {

TWaitForm::TWaitForm() {
  CreateForm(L"TWaitForm", nullptr, 100, 100, L"", RGB(0, 0, 0), true);
  FAnimation.Create(Hwnd(), 32, 32, 36, 36);
  FAnimation.Show(false);
}

void TWaitForm::DoWait(const RECT& r, bool showAnimation) {
  FAllowClose = false;
  const int w = r.right, h = r.bottom;  // R holds width and height in its right and bottom
  SetBounds(r.left, r.top, w, h);
  FAnimation.MoveTo((w - 36) / 2, (h - 36) / 2);
  FFrame = 0;
  SetTimer(Hwnd(), kFrameTimer, 100, nullptr);
  FAnimation.Show(showAnimation);
  SetOpacity(Hwnd(), 0);
  ShowWindow(Hwnd(), SW_SHOWNOACTIVATE);
  FFader.Start(Hwnd(), 0, 15, kMaxOpacity, 5, false);
}

bool TWaitForm::CloseWait(DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  bool full = true;
  while (Opacity(Hwnd()) < kMaxOpacity) {
    if (GetTickCount() - start >= timeoutMs) {
      full = false;  // the fade's timer never came: close all the same, never wait forever
      break;
    }
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        timeoutMs = 0;
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (Opacity(Hwnd()) < kMaxOpacity) MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  FFader.Stop();
  FAllowClose = true;
  Close();
  return full;
}

void TWaitForm::Closed() {
  KillTimer(Hwnd(), kFrameTimer);
  FFader.Stop();
}

LRESULT TWaitForm::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER && wParam == kFrameTimer) {
    FFrame = FFrame % 12 + 1;
    if (FAnimation.Visible()) FAnimation.LoadPicture(L"wait" + std::to_wstring(FFrame));
    return 0;
  }
  return TForm::HandleMessage(msg, wParam, lParam);
}

namespace {
std::unique_ptr<TWaitForm>& Slot() {
  static std::unique_ptr<TWaitForm> form;
  return form;
}
// Covers asked for and not yet closed: a dialog over a dialog shares the one cover.
int GCovers = 0;
}  // namespace

TWaitForm& WaitForm() {
  if (!Slot()) Slot() = std::make_unique<TWaitForm>();
  return *Slot();
}

void DestroyWaitForm() {
  Slot().reset();
  GCovers = 0;
}

void ShowWait(HWND cover, bool showAnimation) {
  TWaitForm& form = WaitForm();
  if (GCovers++ > 0 && form.Visible()) return;
  RECT client{};
  GetClientRect(cover, &client);
  POINT origin{0, 0};
  ClientToScreen(cover, &origin);
  form.R = RECT{origin.x, origin.y, client.right, client.bottom};
  // Owned by the covered window, so it stays above it and below the dialog.
  SetWindowLongPtrW(form.Hwnd(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(cover));
  form.DoWait(form.R, showAnimation);
}

bool CloseWait() {
  if (GCovers > 0 && --GCovers > 0) return true;
  GCovers = 0;
  return Slot() ? Slot()->CloseWait() : true;
}

TWaitScope::TWaitScope(HWND cover, bool showAnimation, bool show) : FShown(show) {
  if (FShown) ShowWait(cover, showAnimation);
}

TWaitScope::~TWaitScope() {
  if (FShown) CloseWait();
}

}  // namespace zel::ui
