#include "ui/widgets/Picture.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cstring>
#include <vector>

#include "core/DebugLog.h"

namespace zel::ui {

namespace gp = Gdiplus::DllExports;

DWORD TPicture::Pixel(int x, int y) const {
  if (Empty() || x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
  return static_cast<const DWORD*>(FDib.Bits)[y * Width() + x];
}

void TPicture::Draw(HDC dc, int x, int y, int w, int h) const {
  if (Empty() || w <= 0 || h <= 0) return;
  TMemoryDC mem(dc);
  TSelectObject select(mem.Get(), FDib.Bitmap.Get());
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, x, y, w, h, mem.Get(), 0, 0, Width(), Height(), blend);
}

TPicture TPicture::FromBytes(const void* data, size_t size) {
  TPicture picture;
  if (!data || size == 0 || !EnsureGdiplus()) return picture;
  // GDI+ reads the stream lazily, so the bytes live in memory the stream owns.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!memory) return picture;
  void* target = GlobalLock(memory);
  std::memcpy(target, data, size);
  GlobalUnlock(memory);
  IStream* stream = nullptr;
  if (CreateStreamOnHGlobal(memory, TRUE, &stream) != S_OK) {
    GlobalFree(memory);
    return picture;
  }
  Gdiplus::GpBitmap* bitmap = nullptr;
  if (gp::GdipCreateBitmapFromStream(stream, &bitmap) == Gdiplus::Ok && bitmap) {
    UINT w = 0, h = 0;
    gp::GdipGetImageWidth(bitmap, &w);
    gp::GdipGetImageHeight(bitmap, &h);
    TDib dib = CreateDib(static_cast<int>(w), static_cast<int>(h));
    if (dib.Bits) {
      Gdiplus::Rect rect(0, 0, static_cast<INT>(w), static_cast<INT>(h));
      Gdiplus::BitmapData data{};
      data.Width = w;
      data.Height = h;
      data.Stride = static_cast<INT>(w * 4);
      data.PixelFormat = PixelFormat32bppPARGB;
      data.Scan0 = dib.Bits;
      if (gp::GdipBitmapLockBits(bitmap, &rect, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                                 PixelFormat32bppPARGB, &data) == Gdiplus::Ok) {
        gp::GdipBitmapUnlockBits(bitmap, &data);
        picture.FDib = std::move(dib);
      }
    }
    gp::GdipDisposeImage(bitmap);
  }
  stream->Release();
  return picture;
}

namespace {

TPicture LoadResourcePicture(const std::wstring& name, HMODULE module) {
  if (!module) module = GetModuleHandleW(nullptr);
  HRSRC info = FindResourceW(module, name.c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
  HGLOBAL loaded = info ? LoadResource(module, info) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) {
    DebugLog(L"Resource " + name + L" not found");
    return {};
  }
  TPicture picture = TPicture::FromBytes(bytes, SizeofResource(module, info));
  if (picture.Empty()) DebugLog(L"Resource " + name + L" is not a picture");
  return picture;
}

}  // namespace

TPicture LoadPngResource(const std::wstring& name, HMODULE module) {
  return LoadResourcePicture(name, module);
}

TPicture LoadGifResource(const std::wstring& name, HMODULE module) {
  return LoadResourcePicture(name, module);
}

TPicture LoadPictureFile(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::vector<char> bytes;
  DWORD size = GetFileSize(file, nullptr);
  if (size != INVALID_FILE_SIZE && size > 0 && size < (64u << 20)) {
    bytes.resize(size);
    DWORD read = 0;
    if (!ReadFile(file, bytes.data(), size, &read, nullptr) || read != size) bytes.clear();
  }
  CloseHandle(file);
  return TPicture::FromBytes(bytes.data(), bytes.size());
}

}  // namespace zel::ui
