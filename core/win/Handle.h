#pragma once
// Owner of a kernel handle: closes it in its destructor, cannot be copied.
#include <windows.h>

#include <utility>

namespace zel {

class THandle {
 public:
  THandle() = default;
  explicit THandle(HANDLE h) : FHandle(h) {}
  ~THandle() { Close(); }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  THandle(THandle&& other) noexcept : FHandle(other.Detach()) {}
  THandle& operator=(THandle&& other) noexcept {
    if (this != &other) Attach(other.Detach());
    return *this;
  }

  // Valid means neither null nor INVALID_HANDLE_VALUE (APIs use both for "none").
  bool IsValid() const { return FHandle != nullptr && FHandle != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return FHandle; }
  void Attach(HANDLE h) {
    Close();
    FHandle = h;
  }
  HANDLE Detach() { return std::exchange(FHandle, nullptr); }
  void Close() {
    if (IsValid()) CloseHandle(FHandle);
    FHandle = nullptr;
  }

 private:
  HANDLE FHandle = nullptr;
};

}  // namespace zel
