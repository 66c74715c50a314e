#pragma once
// The process-wide bindings of SetupApi.dll and cfgmgr32.dll. Bound on the main thread at start
// (LoadModules) and released at exit; in between the pointers are only read. A pointer is empty
// while its library is unbound: check before calling (RequireSetupApi does it for a caller that
// needs them all).
#include <windows.h>
// needs the Windows types declared first
#include <setupapi.h>

#include <string>

namespace zel {

// The library the setup API is bound from (in the system folder).
extern const wchar_t kSetupApiLibrary[];

struct TSetupApiFns {
  decltype(&::SetupDiGetClassDevsExW) GetClassDevsExW = nullptr;
  decltype(&::SetupDiEnumDeviceInfo) EnumDeviceInfo = nullptr;
  decltype(&::SetupDiGetDeviceInstanceIdW) GetDeviceInstanceIdW = nullptr;
  decltype(&::SetupDiGetDeviceRegistryPropertyW) GetDeviceRegistryPropertyW = nullptr;
  decltype(&::SetupDiGetDeviceRegistryPropertyA) GetDeviceRegistryPropertyA = nullptr;
  decltype(&::SetupDiGetClassDescriptionW) GetClassDescriptionW = nullptr;
  decltype(&::SetupDiGetClassImageList) GetClassImageList = nullptr;
  decltype(&::SetupDiGetClassImageIndex) GetClassImageIndex = nullptr;
  decltype(&::SetupDiDestroyClassImageList) DestroyClassImageList = nullptr;
  decltype(&::SetupDiLoadClassIcon) LoadClassIcon = nullptr;
  decltype(&::SetupDiDestroyDeviceInfoList) DestroyDeviceInfoList = nullptr;
};

// The setup API as bound now (all empty while unbound).
const TSetupApiFns& SetupApi();
// Raises EOSError(ERROR_PROC_NOT_FOUND) naming the library when the setup API is not bound.
const TSetupApiFns& RequireSetupApi();

bool LoadSetupApi();
void UnloadSetupApi();
// Binds the setup API first, then the configuration manager (nothing of which is called: the
// binding keeps its library loaded for the process's lifetime, as the setup API expects).
bool LoadConfigManagerApi();
// Releases one reference of the setup binding, then one of the configuration manager.
void UnloadConfigManagerApi();

LONG SetupApiRefCount();
LONG ConfigManagerApiRefCount();
bool ConfigManagerApiBound();
// Full paths of the bound files; empty while unbound.
std::wstring SetupApiFileName();
std::wstring ConfigManagerApiFileName();

}  // namespace zel
