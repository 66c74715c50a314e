#include "core/win/ImageList.h"

#include <utility>

#include "core/win/LiveCount.h"

namespace zel {

TImageList::TImageList(HIMAGELIST list)
    : TImageList(list, [](HIMAGELIST l) { ImageList_Destroy(l); }) {}

TImageList::TImageList(HIMAGELIST list, TRelease release)
    : FList(list), FRelease(std::move(release)) {
  if (FList) LiveAdd(TLiveKind::ImageList);
}

TImageList::TImageList(TImageList&& other) noexcept
    : FList(std::exchange(other.FList, nullptr)), FRelease(std::move(other.FRelease)) {}

TImageList& TImageList::operator=(TImageList&& other) noexcept {
  if (this != &other) {
    Destroy();
    FList = std::exchange(other.FList, nullptr);
    FRelease = std::move(other.FRelease);
  }
  return *this;
}

void TImageList::Destroy() {
  if (FList) {
    if (FRelease) FRelease(FList);
    LiveRelease(TLiveKind::ImageList);
  }
  FList = nullptr;
  FRelease = nullptr;
}

}  // namespace zel
