#pragma once
// Owners of GDI objects, device contexts and regions, and the GDI+ start-up. Each owner counts
// itself in core/win/LiveCount.h so a test can prove that repeated drawing leaks nothing.
#include <windows.h>

#include <utility>

#include "core/win/LiveCount.h"

namespace zel {

// Any object DeleteObject frees: bitmaps, fonts, brushes, pens.
class TGdiObject {
 public:
  TGdiObject() = default;
  explicit TGdiObject(HGDIOBJ h) { Attach(h); }
  ~TGdiObject() { Reset(); }
  TGdiObject(const TGdiObject&) = delete;
  TGdiObject& operator=(const TGdiObject&) = delete;
  TGdiObject(TGdiObject&& other) noexcept : FObject(std::exchange(other.FObject, nullptr)) {}
  TGdiObject& operator=(TGdiObject&& other) noexcept;

  HGDIOBJ Get() const { return FObject; }
  HBITMAP Bitmap() const { return static_cast<HBITMAP>(FObject); }
  HFONT Font() const { return static_cast<HFONT>(FObject); }
  HBRUSH Brush() const { return static_cast<HBRUSH>(FObject); }
  HPEN Pen() const { return static_cast<HPEN>(FObject); }
  bool IsValid() const { return FObject != nullptr; }
  // Takes ownership; a null handle leaves the owner empty.
  void Attach(HGDIOBJ h);
  void Reset();

 private:
  HGDIOBJ FObject = nullptr;
};

// A region. Detach hands it over, for SetWindowRgn, which then owns it.
class TRegion {
 public:
  TRegion() = default;
  explicit TRegion(HRGN h) { Attach(h); }
  ~TRegion() { Reset(); }
  TRegion(const TRegion&) = delete;
  TRegion& operator=(const TRegion&) = delete;
  TRegion(TRegion&& other) noexcept : FRegion(std::exchange(other.FRegion, nullptr)) {}
  TRegion& operator=(TRegion&& other) noexcept;

  HRGN Get() const { return FRegion; }
  bool IsValid() const { return FRegion != nullptr; }
  void Attach(HRGN h);
  HRGN Detach();
  void Reset();

 private:
  HRGN FRegion = nullptr;
};

// Gives a window a region (Windows owns it from then on); false when the call fails, and the
// region is freed either way.
bool SetWindowRegion(HWND window, TRegion region, bool redraw);

// A memory DC compatible with a given DC (or the screen), deleted in the destructor.
class TMemoryDC {
 public:
  explicit TMemoryDC(HDC compatibleWith = nullptr);
  ~TMemoryDC();
  TMemoryDC(const TMemoryDC&) = delete;
  TMemoryDC& operator=(const TMemoryDC&) = delete;
  HDC Get() const { return FDC; }

 private:
  HDC FDC = nullptr;
};

// GetDC / ReleaseDC of a window (null: the screen). Defined here, so that code without the
// widget layer (the request's screen facts) can hold one too.
class TWindowDC {
 public:
  explicit TWindowDC(HWND window) : FWindow(window), FDC(GetDC(window)) {
    if (FDC) LiveAdd(TLiveKind::DeviceContext);
  }
  ~TWindowDC() {
    if (FDC) {
      ReleaseDC(FWindow, FDC);
      LiveRelease(TLiveKind::DeviceContext);
    }
  }
  TWindowDC(const TWindowDC&) = delete;
  TWindowDC& operator=(const TWindowDC&) = delete;
  HDC Get() const { return FDC; }

 private:
  HWND FWindow;
  HDC FDC;
};

// Selects an object into a DC and puts the previous one back in the destructor. While a guard
// lives, its DC is watched: an owner released while that DC still holds its object is counted
// (TLiveKind::GdiReleasedWhileSelected). Windows refuses to delete a selected object, so such an
// owner leaks there; Wine deletes it anyway and would hide the fault. Guards are scoped: the last
// one made on a thread is the first to go.
class TSelectObject {
 public:
  TSelectObject(HDC dc, HGDIOBJ object);
  ~TSelectObject();
  TSelectObject(const TSelectObject&) = delete;
  TSelectObject& operator=(const TSelectObject&) = delete;

  // Selects another object into the same DC; the destructor still puts back the one the DC
  // held before the guard.
  void Select(HGDIOBJ object);
  HDC DC() const { return FDC; }
  // What this guard selected last (null when nothing).
  HGDIOBJ Selected() const { return FSelected; }

 private:
  friend class TGdiObject;
  // True when the DC of a guard of this thread holds object right now.
  static bool HeldByGuardedDC(HGDIOBJ object);
  HDC FDC;
  HGDIOBJ FOld = nullptr;
  HGDIOBJ FSelected = nullptr;
  TSelectObject* FOuter = nullptr;
};

// A 32-bit top-down DIB section with premultiplied alpha; Bits() points at width*height pixels
// (0xAARRGGBB). An empty result when the size is not positive or the call fails.
struct TDib {
  TGdiObject Bitmap;
  void* Bits = nullptr;
  int Width = 0;
  int Height = 0;
};
TDib CreateDib(int width, int height);

// GDI+ for the process: started on first use, shut down at exit. False when gdiplus.dll is
// missing or refuses to start (pictures are then left empty).
bool EnsureGdiplus();

// Double-buffered painting of one window: BeginPaint, a memory bitmap of the client size, and
// the copy to the screen in the destructor.
class TBufferedPaint {
 public:
  explicit TBufferedPaint(HWND window);
  ~TBufferedPaint();
  TBufferedPaint(const TBufferedPaint&) = delete;
  TBufferedPaint& operator=(const TBufferedPaint&) = delete;
  HDC Get() const { return FMem.Get(); }
  const RECT& Client() const { return FClient; }

 private:
  HWND FWindow;
  PAINTSTRUCT FPaint{};
  RECT FClient{};
  TMemoryDC FMem;
  TGdiObject FBitmap;
  HGDIOBJ FOld = nullptr;
};

}  // namespace zel
