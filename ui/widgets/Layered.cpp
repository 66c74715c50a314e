#include "ui/widgets/Layered.h"

#include <map>

namespace zel::ui {

void SetOpacity(HWND window, BYTE alpha) {
  LONG ex = GetWindowLongW(window, GWL_EXSTYLE);
  if (!(ex & WS_EX_LAYERED)) SetWindowLongW(window, GWL_EXSTYLE, ex | WS_EX_LAYERED);
  SetLayeredWindowAttributes(window, 0, alpha, LWA_ALPHA);
}

BYTE Opacity(HWND window) {
  if (!(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED)) return 255;
  BYTE alpha = 255;
  DWORD flags = 0;
  if (!GetLayeredWindowAttributes(window, nullptr, &alpha, &flags) || !(flags & LWA_ALPHA)) return 255;
  return alpha;
}

namespace {
// Thread timers carry no context: the running fades by timer id (the interface has one thread).
std::map<UINT_PTR, TFader*>& Faders() {
  static std::map<UINT_PTR, TFader*> faders;
  return faders;
}
}  // namespace

TFader::~TFader() { Stop(); }

void TFader::Start(HWND window, BYTE from, int step, int target, UINT intervalMs, bool clampToTarget) {
  Stop();
  FWindow = window;
  FStep = step > 0 ? step : 1;
  FTarget = target;
  FClamp = clampToTarget;
  SetOpacity(window, from);
  FTimer = SetTimer(nullptr, 0, intervalMs, &TFader::TimerProc);
  if (FTimer) Faders()[FTimer] = this;
}

void TFader::Stop() {
  if (!FTimer) return;
  KillTimer(nullptr, FTimer);
  Faders().erase(FTimer);
  FTimer = 0;
}

void CALLBACK TFader::TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  auto it = Faders().find(id);
  if (it != Faders().end()) it->second->Tick();
}

void TFader::Tick() {
  if (!IsWindow(FWindow)) {
    Stop();
    return;
  }
  int alpha = Opacity(FWindow);
  if (alpha < FTarget) {
    alpha += FStep;
    if (alpha > 255) alpha = 255;
    if (FClamp && alpha > FTarget) alpha = FTarget;
    SetOpacity(FWindow, static_cast<BYTE>(alpha));
  }
  if (alpha >= FTarget) {
    Stop();
    if (OnDone) OnDone();
  }
}

}  // namespace zel::ui
