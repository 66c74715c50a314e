#pragma once
// Pictures of the interface: PNG and GIF RCDATA resources found by name, decoded through GDI+
// into premultiplied 32-bit bitmaps. A picture that cannot be found or decoded stays empty and
// is logged; drawing an empty picture draws nothing.
#include <windows.h>

#include <string>

#include "core/win/Gdi.h"

namespace zel::ui {

class TPicture {
 public:
  TPicture() = default;
  TPicture(TPicture&&) = default;
  TPicture& operator=(TPicture&&) = default;

  bool Empty() const { return !FDib.Bitmap.IsValid(); }
  int Width() const { return FDib.Width; }
  int Height() const { return FDib.Height; }
  HBITMAP Bitmap() const { return FDib.Bitmap.Bitmap(); }
  // Pixel (x, y) as 0xAARRGGBB (premultiplied); 0 outside the picture.
  DWORD Pixel(int x, int y) const;

  // Draws with its alpha at (x, y), at its own size or stretched to w x h.
  void Draw(HDC dc, int x, int y) const { Draw(dc, x, y, Width(), Height()); }
  void Draw(HDC dc, int x, int y, int w, int h) const;

  // Decodes PNG, GIF (first frame), BMP or ICO bytes; empty on failure.
  static TPicture FromBytes(const void* data, size_t size);

 private:
  TDib FDib;
};

// The RCDATA resource of that name in module (null: the program). A missing resource writes
// "Resource <name> not found" to the debug log.
TPicture LoadPngResource(const std::wstring& name, HMODULE module = nullptr);
TPicture LoadGifResource(const std::wstring& name, HMODULE module = nullptr);
// Reads a picture file (for pictures the service sends); empty when it is missing or invalid.
TPicture LoadPictureFile(const std::wstring& path);

}  // namespace zel::ui
