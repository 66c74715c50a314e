#pragma once
// COM owners: an interface pointer, a BSTR, a VARIANT and the thread's apartment. Interface
// pointers are counted in the live-object counts.
#include <windows.h>
// needs the Windows types declared first
#include <oleauto.h>

#include <string>
#include <utility>

#include "core/win/LiveCount.h"

namespace zel {

// Releases one reference of an interface.
template <class T>
class TComPtr {
 public:
  TComPtr() = default;
  ~TComPtr() { Release(); }
  TComPtr(const TComPtr&) = delete;
  TComPtr& operator=(const TComPtr&) = delete;
  TComPtr(TComPtr&& other) noexcept {
    other.Adopt();
    FPtr = std::exchange(other.FPtr, nullptr);
  }
  TComPtr& operator=(TComPtr&& other) noexcept {
    if (this != &other) {
      Release();
      other.Adopt();
      FPtr = std::exchange(other.FPtr, nullptr);
    }
    return *this;
  }

  // Releases what is held and gives the slot an API fills with a new reference; the reference
  // is counted when the owner sees it next (Get, ->, or its release).
  T** Out() {
    Release();
    FFilled = true;
    return &FPtr;
  }
  T* operator->() const { return Get(); }
  T* Get() const {
    Adopt();
    return FPtr;
  }
  void Release() {
    Adopt();
    if (FPtr) {
      FPtr->Release();
      LiveRelease(TLiveKind::ComObject);
    }
    FPtr = nullptr;
  }

 private:
  void Adopt() const {
    if (FFilled) {
      FFilled = false;
      if (FPtr) LiveAdd(TLiveKind::ComObject);
    }
  }
  T* FPtr = nullptr;
  mutable bool FFilled = false;
};

class TBstr {
 public:
  explicit TBstr(const std::wstring& s)
      : FStr(SysAllocStringLen(s.data(), static_cast<UINT>(s.size()))) {}
  ~TBstr() { SysFreeString(FStr); }
  TBstr(const TBstr&) = delete;
  TBstr& operator=(const TBstr&) = delete;
  BSTR Get() const { return FStr; }

 private:
  BSTR FStr;
};

class TVariant {
 public:
  TVariant() { VariantInit(&FVar); }
  ~TVariant() { VariantClear(&FVar); }
  TVariant(const TVariant&) = delete;
  TVariant& operator=(const TVariant&) = delete;
  VARIANT* Get() { return &FVar; }

 private:
  VARIANT FVar;
};

// COM for this thread while the owner lives; a thread that already runs COM in another model
// keeps it (and is not uninitialised here).
class TComApartment {
 public:
  explicit TComApartment(DWORD model = COINIT_APARTMENTTHREADED);
  ~TComApartment();
  TComApartment(const TComApartment&) = delete;
  TComApartment& operator=(const TComApartment&) = delete;
  bool Joined() const { return FUninit; }

 private:
  bool FUninit;
};

}  // namespace zel
