#include "install/backup/FsRedirection.h"

#include <windows.h>

namespace zel {
namespace {

using TIsWow64Process = BOOL(WINAPI*)(HANDLE, PBOOL);
using TWow64Disable = BOOL(WINAPI*)(PVOID*);
using TWow64Revert = BOOL(WINAPI*)(PVOID);

// GetNativeSystemInfo exists on XP, the Wow64 functions only on 64-bit capable systems.
template <class T>
T Kernel32Proc(const char* name) {
  return reinterpret_cast<T>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}

}  // namespace

unsigned short NativeArchitecture() {
  SYSTEM_INFO si = {};
  using TGetNativeSystemInfo = void(WINAPI*)(SYSTEM_INFO*);
  if (auto native = Kernel32Proc<TGetNativeSystemInfo>("GetNativeSystemInfo"))
    native(&si);
  else
    GetSystemInfo(&si);
  return si.wProcessorArchitecture;
}

bool IsWow64() {
  auto isWow64 = Kernel32Proc<TIsWow64Process>("IsWow64Process");
  BOOL wow = FALSE;
  return isWow64 && isWow64(GetCurrentProcess(), &wow) && wow;
}

TFsRedirectionOff::TFsRedirectionOff() {
  if (!IsWow64()) return;
  auto disable = Kernel32Proc<TWow64Disable>("Wow64DisableWow64FsRedirection");
  if (disable && disable(&FOldValue)) FActive = true;
}

TFsRedirectionOff::~TFsRedirectionOff() {
  if (!FActive) return;
  auto revert = Kernel32Proc<TWow64Revert>("Wow64RevertWow64FsRedirection");
  if (revert) revert(FOldValue);
}

}  // namespace zel
