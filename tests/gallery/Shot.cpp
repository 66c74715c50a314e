/*
 * Captures the screen inside a rectangle as a TImage, crops images, and converts between TImage
 * and PNG files through the GDI+ flat API. Pixels move as 0x00RRGGBB DWORDs: capture and load
 * clear the top byte, and save sets it to 0xFF. EnsureGdiplus has to succeed before any GDI+ call,
 * and each call returns an empty image or false when it fails.
 */
#include "Shot.h"

#include <objidl.h>
#include <gdiplus.h>

#include "core/win/Gdi.h"

namespace zel::test {

namespace gp = Gdiplus::DllExports;

// Clips the rectangle to the image before copying. For example, x = -5 with w = 20 becomes x = 0
// with w = 15. A rectangle wholly outside the image gives an empty TImage.
TImage TImage::Crop(int x, int y, int w, int h) const {
  TImage part;
  if (x < 0) w += x, x = 0;
  if (y < 0) h += y, y = 0;
  if (x + w > Width) w = Width - x;
  if (y + h > Height) h = Height - y;
  if (w <= 0 || h <= 0) return part;
  part.Width = w;
  part.Height = h;
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) part.Pixels.push_back(At(x + col, y + row));
  return part;
}

// Copies the screen into a DIB of the rectangle's size. The inner scope releases the DCs and the
// selection before the bits are read. Returns an empty image if the DIB could not be made.
TImage CaptureScreenRect(const RECT& r) {
  TImage image;
  TDib dib = CreateDib(r.right - r.left, r.bottom - r.top);
  if (!dib.Bits) return image;
  {
    TWindowDC screen(nullptr);
    TMemoryDC mem(screen.Get());
    TSelectObject select(mem.Get(), dib.Bitmap.Get());
    BitBlt(mem.Get(), 0, 0, dib.Width, dib.Height, screen.Get(), r.left, r.top, SRCCOPY);
    // Makes sure the blit has finished before the DIB's bits are read.
    GdiFlush();
  }
  image.Width = dib.Width;
  image.Height = dib.Height;
  const DWORD* bits = static_cast<const DWORD*>(dib.Bits);
  image.Pixels.assign(bits, bits + static_cast<size_t>(dib.Width) * dib.Height);
  for (auto& p : image.Pixels) p &= 0xFFFFFF;
  return image;
}

TImage CaptureWindow(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  return CaptureScreenRect(r);
}

namespace {
const CLSID kPngEncoder = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
}

bool SavePng(const TImage& image, const std::wstring& path) {
  if (!EnsureGdiplus() || image.Width <= 0) return false;
  // Works on a copy, so the caller's image keeps its zero top byte. Setting alpha to 0xFF makes
  // the 32bppARGB bitmap fully opaque.
  std::vector<DWORD> opaque(image.Pixels);
  for (auto& p : opaque) p |= 0xFF000000;
  Gdiplus::GpBitmap* bitmap = nullptr;
  if (gp::GdipCreateBitmapFromScan0(image.Width, image.Height, image.Width * 4, PixelFormat32bppARGB,
                                    reinterpret_cast<BYTE*>(opaque.data()), &bitmap) != Gdiplus::Ok)
    return false;
  const bool ok = gp::GdipSaveImageToFile(bitmap, path.c_str(), &kPngEncoder, nullptr) == Gdiplus::Ok;
  gp::GdipDisposeImage(bitmap);
  return ok;
}

TImage LoadPng(const std::wstring& path) {
  TImage image;
  if (!EnsureGdiplus()) return image;
  Gdiplus::GpBitmap* bitmap = nullptr;
  if (gp::GdipCreateBitmapFromFile(path.c_str(), &bitmap) != Gdiplus::Ok) return image;
  UINT w = 0, h = 0;
  gp::GdipGetImageWidth(bitmap, &w);
  gp::GdipGetImageHeight(bitmap, &h);
  image.Width = static_cast<int>(w);
  image.Height = static_cast<int>(h);
  image.Pixels.resize(static_cast<size_t>(w) * h);
  Gdiplus::Rect rect(0, 0, static_cast<INT>(w), static_cast<INT>(h));
  Gdiplus::BitmapData data{};
  data.Width = w;
  data.Height = h;
  data.Stride = static_cast<INT>(w * 4);
  data.PixelFormat = PixelFormat32bppRGB;
  data.Scan0 = image.Pixels.data();
  // With ImageLockModeUserInputBuf, GDI+ converts the pixels straight into image.Pixels at a
  // stride of w*4. If the lock fails, the image is reset to empty.
  if (gp::GdipBitmapLockBits(bitmap, &rect, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                             PixelFormat32bppRGB, &data) == Gdiplus::Ok)
    gp::GdipBitmapUnlockBits(bitmap, &data);
  else
    image = TImage{};
  gp::GdipDisposeImage(bitmap);
  // Clears the top byte so loaded pixels compare equal to captured ones.
  for (auto& p : image.Pixels) p &= 0xFFFFFF;
  return image;
}

}  // namespace zel::test
