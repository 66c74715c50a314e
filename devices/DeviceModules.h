#pragma once
// The device inventory's part of the start-up module loader: the setup and configuration-
// manager bindings, in the order the loader runs them, and their release at exit.
#include "core/Modules.h"

namespace zel {

// Fills the setup, configuration-manager and unbind hooks; the loader ignores their results.
void AddDeviceModuleHooks(TModuleHooks& hooks);

}  // namespace zel
