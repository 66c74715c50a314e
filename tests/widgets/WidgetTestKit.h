#pragma once
// What the window tests share: a visible host form, message pumping, rendering a window into
// pixels, and snapshots of the live-object counts.
#include <windows.h>

#include <string>

#include "core/win/LiveCount.h"
#include "ui/widgets/Form.h"

namespace zel::test {

// Runs every pending message of this thread.
void Pump();
// Runs messages for about ms milliseconds.
void PumpFor(DWORD ms);

// A visible top-level form to put widgets on, out of the pointer's way.
class THost : public ui::TForm {
 public:
  THost(int w = 400, int h = 300);
};

// The window painted into a 32-bit bitmap (WM_PRINTCLIENT), pixels as 0x00RRGGBB.
class TRender {
 public:
  explicit TRender(HWND window);
  DWORD Pixel(int x, int y) const;
  int Width() const { return FDib.Width; }
  int Height() const { return FDib.Height; }

 private:
  TDib FDib;
};

// Posts a mouse message with client coordinates and runs it.
void SendMouse(HWND window, UINT msg, int x, int y);

// The counts of every owner kind.
struct TLiveSnapshot {
  LONG Counts[static_cast<int>(TLiveKind::Count_)];
  static TLiveSnapshot Take();
  // The kinds whose counts differ, as "Window +3, GdiObject +1"; empty when none differ.
  std::string DiffFrom(const TLiveSnapshot& before) const;
};

}  // namespace zel::test
