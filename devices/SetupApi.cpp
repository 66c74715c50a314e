/*
 * Keeps the process-wide setup API function table and the configuration-manager binding. Each
 * binding is built as a function-local static on first use. The Load and Unload calls go through
 * these bindings, and SetupApi hands out the table that the setup binding writes into.
 */
#include "devices/SetupApi.h"

#include "core/win/ApiBinding.h"
#include "core/win/Error.h"

namespace zel {

const wchar_t kSetupApiLibrary[] = L"SetupApi.dll";

namespace {

// Filled only through the binding's entries below; callers read it through SetupApi and
// RequireSetupApi.
TSetupApiFns GSetup;

// Pairs an export name with the address of its pointer field, seen as a FARPROC slot the binding
// can write into.
#define ZEL_ENTRY(field, name) \
  { name, reinterpret_cast<FARPROC*>(&GSetup.field) }

TApiBinding& SetupBinding() {
  // Each export name must match the type of its field. A wrong pairing would still compile and
  // would then call through a mismatched signature.
  static TApiBinding binding(
      kSetupApiLibrary, {ZEL_ENTRY(GetClassDevsExW, "SetupDiGetClassDevsExW"),
                         ZEL_ENTRY(EnumDeviceInfo, "SetupDiEnumDeviceInfo"),
                         ZEL_ENTRY(GetDeviceInstanceIdW, "SetupDiGetDeviceInstanceIdW"),
                         ZEL_ENTRY(GetDeviceRegistryPropertyW, "SetupDiGetDeviceRegistryPropertyW"),
                         ZEL_ENTRY(GetDeviceRegistryPropertyA, "SetupDiGetDeviceRegistryPropertyA"),
                         ZEL_ENTRY(GetClassDescriptionW, "SetupDiGetClassDescriptionW"),
                         ZEL_ENTRY(GetClassImageList, "SetupDiGetClassImageList"),
                         ZEL_ENTRY(GetClassImageIndex, "SetupDiGetClassImageIndex"),
                         ZEL_ENTRY(DestroyClassImageList, "SetupDiDestroyClassImageList"),
                         ZEL_ENTRY(LoadClassIcon, "SetupDiLoadClassIcon"),
                         ZEL_ENTRY(DestroyDeviceInfoList, "SetupDiDestroyDeviceInfoList")});
  return binding;
}

#undef ZEL_ENTRY

// The device-node functions of the configuration manager. Nothing calls them; binding them
// proves the library is complete on this system.
FARPROC GCm[7];

TApiBinding& ConfigManagerBinding() {
  static TApiBinding binding(L"cfgmgr32.dll", {{"CM_Locate_DevNodeW", &GCm[0]},
                                               {"CM_Get_DevNode_Status", &GCm[1]},
                                               {"CM_Get_Parent", &GCm[2]},
                                               {"CM_Get_Child", &GCm[3]},
                                               {"CM_Get_Sibling", &GCm[4]},
                                               {"CM_Get_Device_IDW", &GCm[5]},
                                               {"CM_Get_Device_ID_Size", &GCm[6]}});
  return binding;
}

}  // namespace

const TSetupApiFns& SetupApi() { return GSetup; }

const TSetupApiFns& RequireSetupApi() {
  // An unbound setup API raises here instead of handing back empty pointers.
  if (!SetupBinding().Bound()) RaiseOSError(L"SetupApi.dll", ERROR_PROC_NOT_FOUND);
  return GSetup;
}

bool LoadSetupApi() { return SetupBinding().Load(); }
void UnloadSetupApi() { SetupBinding().Unload(); }

bool LoadConfigManagerApi() {
  // The configuration manager is loaded only after the setup API loads; a failed setup load
  // returns false without touching it.
  if (!LoadSetupApi()) return false;
  return ConfigManagerBinding().Load();
}

void UnloadConfigManagerApi() {
  // Releases in the same order the load took, the setup binding first.
  UnloadSetupApi();
  ConfigManagerBinding().Unload();
}

LONG SetupApiRefCount() { return SetupBinding().RefCount(); }
LONG ConfigManagerApiRefCount() { return ConfigManagerBinding().RefCount(); }
bool ConfigManagerApiBound() { return ConfigManagerBinding().Bound(); }
std::wstring SetupApiFileName() { return SetupBinding().FileName(); }
std::wstring ConfigManagerApiFileName() { return ConfigManagerBinding().FileName(); }

}  // namespace zel
