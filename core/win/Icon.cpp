#include "core/win/Icon.h"

#include <utility>

#include "core/win/LiveCount.h"

namespace zel {

TIcon::TIcon(HICON icon) : FIcon(icon) {
  if (FIcon) LiveAdd(TLiveKind::Icon);
}

TIcon::TIcon(TIcon&& other) noexcept : FIcon(std::exchange(other.FIcon, nullptr)) {}

TIcon& TIcon::operator=(TIcon&& other) noexcept {
  if (this != &other) {
    Destroy();
    FIcon = std::exchange(other.FIcon, nullptr);
  }
  return *this;
}

void TIcon::Destroy() {
  if (FIcon) {
    DestroyIcon(FIcon);
    LiveRelease(TLiveKind::Icon);
  }
  FIcon = nullptr;
}

}  // namespace zel
