#pragma once
// Asks Windows to restart or shut down.
#include <windows.h>

namespace zel::ui {

// Enables the shutdown privilege (when it cannot, asks anyway and Windows decides), then asks
// with the given ExitWindowsEx flags and no reason code. True when Windows accepted.
bool RestartWindows(UINT flags);
// The first step alone: true when the privilege is now enabled.
bool EnableShutdownPrivilege();

}  // namespace zel::ui
