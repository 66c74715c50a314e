#pragma once
// Window regions cut from mask pictures: every pixel of the top-left pixel's colour is outside.
#include <string>

#include "core/win/Gdi.h"
#include "ui/widgets/Picture.h"

namespace zel::ui {

// The region of a mask picture, in the picture's own coordinates; empty for an empty picture.
TRegion RegionFromMask(const TPicture& mask);
// The mask picture of that name (PNG or BMP RCDATA), then its region.
TRegion RegionFromBitmapResource(const std::wstring& name, HMODULE module = nullptr);

}  // namespace zel::ui
