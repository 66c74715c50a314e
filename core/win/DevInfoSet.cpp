#include "core/win/DevInfoSet.h"

#include <utility>

#include "core/win/LiveCount.h"

namespace zel {

TDevInfoSet::TDevInfoSet(HDEVINFO set, TDestroy destroy) : FSet(set), FDestroy(destroy) {
  if (IsValid()) LiveAdd(TLiveKind::DevInfoSet);
}

TDevInfoSet::TDevInfoSet(TDevInfoSet&& other) noexcept
    : FSet(std::exchange(other.FSet, INVALID_HANDLE_VALUE)),
      FDestroy(std::exchange(other.FDestroy, nullptr)) {}

TDevInfoSet& TDevInfoSet::operator=(TDevInfoSet&& other) noexcept {
  if (this != &other) {
    Destroy();
    FSet = std::exchange(other.FSet, INVALID_HANDLE_VALUE);
    FDestroy = std::exchange(other.FDestroy, nullptr);
  }
  return *this;
}

void TDevInfoSet::Destroy() {
  if (IsValid()) {
    if (FDestroy) FDestroy(FSet);
    LiveRelease(TLiveKind::DevInfoSet);
  }
  FSet = INVALID_HANDLE_VALUE;
  FDestroy = nullptr;
}

}  // namespace zel
