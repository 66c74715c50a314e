/*
 * Points the loader's four device hooks at the setup and configuration-manager bind and unbind
 * calls.
 */
#include "devices/DeviceModules.h"

#include "devices/SetupApi.h"

namespace zel {

void AddDeviceModuleHooks(TModuleHooks& hooks) {
  hooks.BindSetupApi = [] { LoadSetupApi(); };
  hooks.BindCfgMgr = [] { LoadConfigManagerApi(); };
  hooks.UnbindSetupApi = [] { UnloadSetupApi(); };
  hooks.UnbindCfgMgr = [] { UnloadConfigManagerApi(); };
}

}  // namespace zel
