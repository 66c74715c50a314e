#pragma once
// Opacity of top-level windows and fades, through layered windows. Without a compositor (Wine
// on a bare X display) the value is kept but not shown; the fade still runs to its end.
#include <windows.h>

#include <functional>

namespace zel::ui {

// Makes the window layered with that opacity (0..255).
void SetOpacity(HWND window, BYTE alpha);
// The opacity set last; 255 for a window that is not layered.
BYTE Opacity(HWND window);

// Raises a window's opacity by Step every Interval ms until it reaches Target (the last step may
// pass it, as it does for the wait window), then runs OnDone.
class TFader {
 public:
  TFader() = default;
  ~TFader();
  TFader(const TFader&) = delete;
  TFader& operator=(const TFader&) = delete;

  void Start(HWND window, BYTE from, int step, int target, UINT intervalMs, bool clampToTarget);
  void Stop();
  bool Running() const { return FTimer != 0; }
  std::function<void()> OnDone;

 private:
  static void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD);
  void Tick();
  HWND FWindow = nullptr;
  UINT_PTR FTimer = 0;
  int FStep = 0;
  int FTarget = 255;
  bool FClamp = true;
};

}  // namespace zel::ui
