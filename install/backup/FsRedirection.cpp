#include "install/backup/FsRedirection.h"

#include <windows.h>

#include "core/win/Module.h"

namespace zel {
namespace {

using TIsWow64Process = BOOL(WINAPI*)(HANDLE, PBOOL);
using TWow64Disable = BOOL(WINAPI*)(PVOID*);
using TWow64Revert = BOOL(WINAPI*)(PVOID);

// GetNativeSystemInfo exists on XP, the Wow64 functions only on 64-bit capable systems.

}  // namespace

unsigned short NativeArchitecture() {
  SYSTEM_INFO si = {};
  using TGetNativeSystemInfo = void(WINAPI*)(SYSTEM_INFO*);
  if (auto native = KernelEntry<TGetNativeSystemInfo>("GetNativeSystemInfo"))
    native(&si);
  else
    GetSystemInfo(&si);
  return si.wProcessorArchitecture;
}

bool IsWow64() {
  auto isWow64 = KernelEntry<TIsWow64Process>("IsWow64Process");
  BOOL wow = FALSE;
  return isWow64 && isWow64(GetCurrentProcess(), &wow) && wow;
}

TFsRedirectionOff::TFsRedirectionOff() {
  if (!IsWow64()) return;
  auto disable = KernelEntry<TWow64Disable>("Wow64DisableWow64FsRedirection");
  if (disable && disable(&FOldValue)) FActive = true;
}

TFsRedirectionOff::~TFsRedirectionOff() {
  if (!FActive) return;
  auto revert = KernelEntry<TWow64Revert>("Wow64RevertWow64FsRedirection");
  if (revert) revert(FOldValue);
}

}  // namespace zel
