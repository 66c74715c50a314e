#pragma once
// What both drawn grids share: the class pictures, from the program's own pictures or the
// system's icon of the class record.
#include <string>
#include <vector>

#include "devices/DrvRec.h"
#include "ui/widgets/Picture.h"

namespace zel::ui {

class TClassIcons {
 public:
  // Draws the 32-pixel picture of that class GUID at x, y; false when there is none.
  // suffixCase "U" reads "<guid>_ICO32", else "<guid>_ico32" (the two grids' resource names).
  bool Draw(HDC dc, const TGUIDList& classes, const std::wstring& guid, const char* suffixCase, int x, int y);

 private:
  struct TEntry {
    std::wstring Name;
    TPicture Picture;
  };
  std::vector<TEntry> FCache;
};

}  // namespace zel::ui
