#pragma once
// Owner of a kernel handle (a file, an event, a thread, a mapping, a mutex): closes it in its
// destructor, cannot be copied, and counts itself in the live-object counts.
#include <windows.h>

#include <utility>

#include "core/win/LiveCount.h"

namespace zel {

class THandle {
 public:
  THandle() = default;
  explicit THandle(HANDLE h) { Attach(h); }
  ~THandle() { Close(); }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  THandle(THandle&& other) noexcept : FHandle(std::exchange(other.FHandle, nullptr)) {}
  THandle& operator=(THandle&& other) noexcept {
    if (this != &other) {
      Close();
      FHandle = std::exchange(other.FHandle, nullptr);
    }
    return *this;
  }

  // Valid means neither null nor INVALID_HANDLE_VALUE (APIs use both for "none").
  bool IsValid() const { return Valid(FHandle); }
  HANDLE Get() const { return FHandle; }
  void Attach(HANDLE h) {
    Close();
    FHandle = h;
    if (Valid(FHandle)) LiveAdd(TLiveKind::KernelHandle);
  }
  // Gives up ownership: the caller closes what it gets.
  HANDLE Detach() {
    if (IsValid()) LiveRelease(TLiveKind::KernelHandle);
    return std::exchange(FHandle, nullptr);
  }
  void Close() {
    if (IsValid()) {
      CloseHandle(FHandle);
      LiveRelease(TLiveKind::KernelHandle);
    }
    FHandle = nullptr;
  }

 private:
  static bool Valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  HANDLE FHandle = nullptr;
};

}  // namespace zel
