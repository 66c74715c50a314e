#pragma once
// Owners of memory the system hands out: a block to give back with LocalFree (what
// CommandLineToArgvW, FormatMessageW and CryptProtectData return) and a mapped view of a file
// mapping. Both count themselves in the live-object counts.
#include <windows.h>

#include <utility>

#include "core/win/LiveCount.h"

namespace zel {

template <class T>
class TLocalMem {
 public:
  TLocalMem() = default;
  explicit TLocalMem(T* p) : FPtr(p) {
    if (FPtr != nullptr) LiveAdd(TLiveKind::LocalMemory);
  }
  ~TLocalMem() { Free(); }
  TLocalMem(const TLocalMem&) = delete;
  TLocalMem& operator=(const TLocalMem&) = delete;
  TLocalMem(TLocalMem&& other) noexcept : FPtr(std::exchange(other.FPtr, nullptr)) {}
  TLocalMem& operator=(TLocalMem&& other) noexcept {
    if (this != &other) {
      Free();
      FPtr = std::exchange(other.FPtr, nullptr);
    }
    return *this;
  }

  T* Get() const { return FPtr; }
  explicit operator bool() const { return FPtr != nullptr; }
  void Free() {
    if (FPtr != nullptr) {
      LocalFree(reinterpret_cast<HLOCAL>(FPtr));
      LiveRelease(TLiveKind::LocalMemory);
    }
    FPtr = nullptr;
  }

 private:
  T* FPtr = nullptr;
};

// MapViewOfFile / UnmapViewOfFile.
class TMappedView {
 public:
  TMappedView(HANDLE mapping, DWORD access, SIZE_T bytes)
      : FPtr(MapViewOfFile(mapping, access, 0, 0, bytes)) {
    if (FPtr != nullptr) LiveAdd(TLiveKind::MappedView);
  }
  ~TMappedView() {
    if (FPtr != nullptr) {
      UnmapViewOfFile(FPtr);
      LiveRelease(TLiveKind::MappedView);
    }
  }
  TMappedView(const TMappedView&) = delete;
  TMappedView& operator=(const TMappedView&) = delete;
  void* Get() const { return FPtr; }

 private:
  void* FPtr;
};

}  // namespace zel
