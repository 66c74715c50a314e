#pragma once
// Live-object counts of the owner classes. Each owner of a handle kind that the window system
// or GDI keeps per process (icons, image lists, GDI objects, windows of the widget layer, ...)
// counts itself in and out here, so a test can prove that repeated work leaves nothing behind:
// Wine's GetGuiResources is a stub and cannot show such a leak.
#include <windows.h>

namespace zel {

enum class TLiveKind : int {
  Icon,
  ImageList,
  GdiObject,
  DeviceContext,
  Region,
  Window,
  Module,
  Process,
  ComObject,
  DevInfoSet,
  RegKey,
  CryptContext,
  KernelHandle,  // THandle: files, events, threads, mappings, mutexes
  FindHandle,
  Lock,
  InetHandle,
  LocalMemory,
  MappedView,
  // Not an owner kind: the number of GDI owners released while a guarded DC still held their
  // object (core/win/Gdi.h). It only grows, and must stay 0.
  GdiReleasedWhileSelected,
  Count_  // keep last
};

namespace live_detail {
inline volatile LONG GCounts[static_cast<int>(TLiveKind::Count_)] = {};
}

inline void LiveAdd(TLiveKind kind) {
  InterlockedIncrement(&live_detail::GCounts[static_cast<int>(kind)]);
}
inline void LiveRelease(TLiveKind kind) {
  InterlockedDecrement(&live_detail::GCounts[static_cast<int>(kind)]);
}
inline LONG LiveCount(TLiveKind kind) { return live_detail::GCounts[static_cast<int>(kind)]; }

}  // namespace zel
