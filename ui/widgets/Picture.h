#pragma once
// Pictures of the interface: PNG and GIF RCDATA resources found by name, decoded through GDI+
// into premultiplied 32-bit bitmaps, released while no window needs them and decoded again on
// their next use. A picture that cannot be found or decoded stays empty and
// is logged; drawing an empty picture draws nothing.
#include <windows.h>

#include <memory>
#include <string>

#include "core/win/Gdi.h"

namespace zel::ui {

class TPicture {
 public:
  TPicture();
  ~TPicture();
  TPicture(TPicture&&) noexcept;
  TPicture& operator=(TPicture&&) noexcept;

  bool Empty() const { return !F; }
  int Width() const;
  int Height() const;
  // The decoded bitmap, decoded again first when it was released; valid until the next release.
  HBITMAP Bitmap() const;
  // Pixel (x, y) as 0xAARRGGBB (premultiplied); 0 outside the picture.
  DWORD Pixel(int x, int y) const;

  // Draws with its alpha at (x, y), at its own size or stretched to w x h.
  void Draw(HDC dc, int x, int y) const { Draw(dc, x, y, Width(), Height()); }
  void Draw(HDC dc, int x, int y, int w, int h) const;
  // True while its pixels are decoded (a released resource picture is not, until next used).
  bool Decoded() const;

  // Decodes PNG, GIF (first frame), BMP or ICO bytes; empty on failure.
  static TPicture FromBytes(const void* data, size_t size);

  struct TData;

 private:
  friend TPicture LoadResourcePicture(const std::wstring& name, HMODULE module);
  const TData* Decode() const;
  std::unique_ptr<TData> F;  // null: empty
};

// The RCDATA resource of that name in module (null: the program). A missing resource writes
// "Resource <name> not found" to the debug log.
TPicture LoadPngResource(const std::wstring& name, HMODULE module = nullptr);
TPicture LoadGifResource(const std::wstring& name, HMODULE module = nullptr);
// Reads a picture file (for pictures the service sends); empty when it is missing or invalid.
TPicture LoadPictureFile(const std::wstring& path);

// Lets go of the pixels of every picture decoded from the program's own resources (the program
// hidden to the notification area needs none); each is decoded again from the mapped program
// file the next time it is drawn or read. Sizes stay known. Main thread, as all drawing.
void ReleaseResourcePictures();
// The bytes of decoded resource pictures held now.
size_t DecodedResourcePictureBytes();

}  // namespace zel::ui
