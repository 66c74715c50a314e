#pragma once
// Screenshots of windows as the screen shows them, saved and read as PNG through GDI+.
#include <windows.h>

#include <string>
#include <vector>

namespace zel::test {

struct TImage {
  int Width = 0;
  int Height = 0;
  std::vector<DWORD> Pixels;  // 0x00RRGGBB, top-down rows
  DWORD At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
  // A part of the image; clipped to it.
  TImage Crop(int x, int y, int w, int h) const;
};

// What the screen shows inside a window's rectangle.
TImage CaptureWindow(HWND window);
TImage CaptureScreenRect(const RECT& r);
bool SavePng(const TImage& image, const std::wstring& path);
TImage LoadPng(const std::wstring& path);

}  // namespace zel::test
