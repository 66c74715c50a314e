#pragma once
// Owner of a critical section, counted in the live-object counts, and the guard that holds it
// for a scope.
#include <windows.h>

#include "core/win/LiveCount.h"

namespace zel {

class TCriticalSection {
 public:
  TCriticalSection() {
    InitializeCriticalSection(&FSection);
    LiveAdd(TLiveKind::Lock);
  }
  ~TCriticalSection() {
    DeleteCriticalSection(&FSection);
    LiveRelease(TLiveKind::Lock);
  }
  TCriticalSection(const TCriticalSection&) = delete;
  TCriticalSection& operator=(const TCriticalSection&) = delete;

  void Enter() { EnterCriticalSection(&FSection); }
  void Leave() { LeaveCriticalSection(&FSection); }

 private:
  CRITICAL_SECTION FSection;
};

class TLocked {
 public:
  explicit TLocked(TCriticalSection& lock) : FLock(lock) { FLock.Enter(); }
  ~TLocked() { FLock.Leave(); }
  TLocked(const TLocked&) = delete;
  TLocked& operator=(const TLocked&) = delete;

 private:
  TCriticalSection& FLock;
};

}  // namespace zel
