#pragma once
// Owner of a device information set. The setup API is bound at run time, so the owner is given
// the release entry together with the set.
#include <windows.h>
// needs the Windows types declared first
#include <setupapi.h>

namespace zel {

class TDevInfoSet {
 public:
  using TDestroy = BOOL(WINAPI*)(HDEVINFO);

  TDevInfoSet() = default;
  // Takes the set unless it is INVALID_HANDLE_VALUE (what the setup API gives on failure).
  TDevInfoSet(HDEVINFO set, TDestroy destroy);
  ~TDevInfoSet() { Destroy(); }
  TDevInfoSet(const TDevInfoSet&) = delete;
  TDevInfoSet& operator=(const TDevInfoSet&) = delete;
  TDevInfoSet(TDevInfoSet&& other) noexcept;
  TDevInfoSet& operator=(TDevInfoSet&& other) noexcept;

  bool IsValid() const { return FSet != INVALID_HANDLE_VALUE; }
  HDEVINFO Get() const { return FSet; }
  void Destroy();

 private:
  HDEVINFO FSet = INVALID_HANDLE_VALUE;
  TDestroy FDestroy = nullptr;
};

}  // namespace zel
