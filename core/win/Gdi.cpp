#include "core/win/Gdi.h"

#include <objidl.h>
#include <gdiplus.h>

namespace zel {

TGdiObject& TGdiObject::operator=(TGdiObject&& other) noexcept {
  if (this != &other) {
    Reset();
    FObject = std::exchange(other.FObject, nullptr);
  }
  return *this;
}

void TGdiObject::Attach(HGDIOBJ h) {
  Reset();
  if (h) {
    FObject = h;
    LiveAdd(TLiveKind::GdiObject);
  }
}

void TGdiObject::Reset() {
  if (FObject) {
    if (TSelectObject::HeldByGuardedDC(FObject)) LiveAdd(TLiveKind::GdiReleasedWhileSelected);
    DeleteObject(FObject);
    FObject = nullptr;
    LiveRelease(TLiveKind::GdiObject);
  }
}

namespace {
// The innermost live guard of this thread; each guard links to the one made before it.
thread_local TSelectObject* gInnermostGuard = nullptr;
}  // namespace

TSelectObject::TSelectObject(HDC dc, HGDIOBJ object) : FDC(dc), FOuter(gInnermostGuard) {
  gInnermostGuard = this;
  Select(object);
}

TSelectObject::~TSelectObject() {
  if (FOld) SelectObject(FDC, FOld);
  // Scoped guards end in reverse order; unlink by search all the same, so a guard that outlives
  // a later one cannot leave a dangling link behind.
  for (TSelectObject** link = &gInnermostGuard; *link; link = &(*link)->FOuter) {
    if (*link == this) {
      *link = FOuter;
      break;
    }
  }
}

void TSelectObject::Select(HGDIOBJ object) {
  if (!object) return;
  HGDIOBJ previous = SelectObject(FDC, object);
  if (!FOld) FOld = previous;
  FSelected = object;
}

bool TSelectObject::HeldByGuardedDC(HGDIOBJ object) {
  if (!gInnermostGuard) return false;
  UINT kind = 0;
  switch (GetObjectType(object)) {
    case OBJ_FONT: kind = OBJ_FONT; break;
    case OBJ_BITMAP: kind = OBJ_BITMAP; break;
    case OBJ_BRUSH: kind = OBJ_BRUSH; break;
    case OBJ_PEN:
    case OBJ_EXTPEN: kind = OBJ_PEN; break;
    default: return false;
  }
  for (const TSelectObject* g = gInnermostGuard; g; g = g->FOuter)
    if (GetCurrentObject(g->FDC, kind) == object) return true;
  return false;
}

TRegion& TRegion::operator=(TRegion&& other) noexcept {
  if (this != &other) {
    Reset();
    FRegion = std::exchange(other.FRegion, nullptr);
  }
  return *this;
}

void TRegion::Attach(HRGN h) {
  Reset();
  if (h) {
    FRegion = h;
    LiveAdd(TLiveKind::Region);
  }
}

HRGN TRegion::Detach() {
  if (FRegion) LiveRelease(TLiveKind::Region);
  return std::exchange(FRegion, nullptr);
}

void TRegion::Reset() {
  if (FRegion) DeleteObject(Detach());
}

bool SetWindowRegion(HWND window, TRegion region, bool redraw) {
  HRGN h = region.Detach();
  if (!h) return SetWindowRgn(window, nullptr, redraw) != 0;
  if (SetWindowRgn(window, h, redraw)) return true;
  DeleteObject(h);
  return false;
}

TMemoryDC::TMemoryDC(HDC compatibleWith) : FDC(CreateCompatibleDC(compatibleWith)) {
  if (FDC) LiveAdd(TLiveKind::DeviceContext);
}

TMemoryDC::~TMemoryDC() {
  if (FDC) {
    DeleteDC(FDC);
    LiveRelease(TLiveKind::DeviceContext);
  }
}

TDib CreateDib(int width, int height) {
  TDib dib;
  if (width <= 0 || height <= 0) return dib;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return dib;
  dib.Bitmap.Attach(bitmap);
  dib.Bits = bits;
  dib.Width = width;
  dib.Height = height;
  return dib;
}

namespace {

class TGdiplusSession {
 public:
  TGdiplusSession() {
    Gdiplus::GdiplusStartupInput input;
    FStarted = Gdiplus::GdiplusStartup(&FToken, &input, nullptr) == Gdiplus::Ok;
  }
  ~TGdiplusSession() {
    if (FStarted) Gdiplus::GdiplusShutdown(FToken);
  }
  TGdiplusSession(const TGdiplusSession&) = delete;
  TGdiplusSession& operator=(const TGdiplusSession&) = delete;
  bool Started() const { return FStarted; }

 private:
  ULONG_PTR FToken = 0;
  bool FStarted = false;
};

}  // namespace

bool EnsureGdiplus() {
  static TGdiplusSession session;
  return session.Started();
}

TBufferedPaint::TBufferedPaint(HWND window) : FWindow(window) {
  BeginPaint(window, &FPaint);
  GetClientRect(window, &FClient);
  int w = FClient.right > 0 ? FClient.right : 1;
  int h = FClient.bottom > 0 ? FClient.bottom : 1;
  FBitmap.Attach(CreateCompatibleBitmap(FPaint.hdc, w, h));
  FOld = SelectObject(FMem.Get(), FBitmap.Get());
}

TBufferedPaint::~TBufferedPaint() {
  BitBlt(FPaint.hdc, 0, 0, FClient.right, FClient.bottom, FMem.Get(), 0, 0, SRCCOPY);
  SelectObject(FMem.Get(), FOld);
  EndPaint(FWindow, &FPaint);
}

}  // namespace zel
