#include "ui/widgets/Region.h"

#include <vector>

namespace zel::ui {

TRegion RegionFromMask(const TPicture& mask) {
  if (mask.Empty()) return {};
  const int w = mask.Width();
  const int h = mask.Height();
  const DWORD outside = mask.Pixel(0, 0);
  // One rectangle per run of inside pixels, joined in one call: far cheaper than combining
  // region by region on masks of a few hundred rows.
  std::vector<RECT> runs;
  for (int y = 0; y < h; ++y) {
    int x = 0;
    while (x < w) {
      while (x < w && mask.Pixel(x, y) == outside) ++x;
      int start = x;
      while (x < w && mask.Pixel(x, y) != outside) ++x;
      if (x > start) runs.push_back(RECT{start, y, x, y + 1});
    }
  }
  std::vector<char> buffer(sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT));
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  data->rdh.dwSize = sizeof(RGNDATAHEADER);
  data->rdh.iType = RDH_RECTANGLES;
  data->rdh.nCount = static_cast<DWORD>(runs.size());
  data->rdh.nRgnSize = static_cast<DWORD>(runs.size() * sizeof(RECT));
  data->rdh.rcBound = RECT{0, 0, w, h};
  if (!runs.empty()) memcpy(data->Buffer, runs.data(), runs.size() * sizeof(RECT));
  return TRegion(ExtCreateRegion(nullptr, static_cast<DWORD>(buffer.size()), data));
}

TRegion RegionFromBitmapResource(const std::wstring& name, HMODULE module) {
  return RegionFromMask(LoadPngResource(name, module));
}

}  // namespace zel::ui
