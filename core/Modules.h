#pragma once
// Optional system modules bound by name at start, and the module-load log that records the
// ones that could not be bound.
#include <windows.h>

#include <srrestoreptapi.h>

#include <functional>
#include <string>

namespace zel {

// %TEMP% (the environment variable "temp") + "\zelload.log".
std::wstring ModuleLoadLogFile();

// When the thread's last error is not 0, appends "Load function error: " + name, LF CR, the
// system's text for the error, " (" + code + ")" and CR LF to the module-load log (creating it).
// Never raises; keeps the last error.
void LogLoadError(const std::wstring& name);

// Bindings of other subsystems, run in this order by LoadModules after System Restore and
// released by UnloadModules. Any may be empty.
struct TModuleHooks {
  std::function<void()> BindSetupApi;
  std::function<void()> BindCfgMgr;
  std::function<void()> BindEditionQuery;
  std::function<void()> UnbindSetupApi;
  std::function<void()> UnbindCfgMgr;
};

using TSRSetRestorePointW = BOOL(WINAPI*)(PRESTOREPOINTINFOW, PSTATEMGRSTATUS);

// Binds System Restore ("srclient.dll", or another module name for tests) from the system
// folder, logging failures, then runs the hooks. An exception of a hook reaches the caller.
void LoadModules(const TModuleHooks& hooks = TModuleHooks(),
                 const wchar_t* restoreModule = L"srclient.dll");
// Frees System Restore and runs the unbind hooks of the last LoadModules.
void UnloadModules();
// The restore-point entry; null when System Restore is not available.
TSRSetRestorePointW SRSetRestorePointWFunc();
// Full path of the bound System Restore module; empty while it is not bound.
std::wstring RestoreModuleFileName();

}  // namespace zel
