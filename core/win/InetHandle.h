#pragma once
// Owner of a WinInet handle (root, connection or request): closed in its destructor, counted
// in the live-object counts.
#include <windows.h>
#include <wininet.h>

#include <utility>

#include "core/win/LiveCount.h"

namespace zel {

class TInetHandle {
 public:
  TInetHandle() = default;
  explicit TInetHandle(HINTERNET h) : FHandle(h) {
    if (FHandle != nullptr) LiveAdd(TLiveKind::InetHandle);
  }
  ~TInetHandle() { Close(); }
  TInetHandle(const TInetHandle&) = delete;
  TInetHandle& operator=(const TInetHandle&) = delete;
  TInetHandle(TInetHandle&& other) noexcept : FHandle(std::exchange(other.FHandle, nullptr)) {}
  TInetHandle& operator=(TInetHandle&& other) noexcept {
    if (this != &other) {
      Close();
      FHandle = std::exchange(other.FHandle, nullptr);
    }
    return *this;
  }

  bool IsValid() const { return FHandle != nullptr; }
  HINTERNET Get() const { return FHandle; }
  // Gives up ownership: the caller closes the handle.
  HINTERNET Release() {
    if (FHandle != nullptr) LiveRelease(TLiveKind::InetHandle);
    return std::exchange(FHandle, nullptr);
  }
  void Close() {
    if (FHandle != nullptr) {
      InternetCloseHandle(FHandle);
      LiveRelease(TLiveKind::InetHandle);
    }
    FHandle = nullptr;
  }

 private:
  HINTERNET FHandle = nullptr;
};

}  // namespace zel
