#include "core/Modules.h"

#include <memory>
#include <vector>

#include "core/DebugLog.h"
#include "core/DelayLoad.h"
#include "core/text/Convert.h"
#include "core/win/ApiBinding.h"
#include "core/win/Error.h"
#include "core/win/Handle.h"
#include "core/win/Module.h"

namespace zel {
namespace {

FARPROC GSetRestorePoint = nullptr;
std::unique_ptr<TApiBinding> GRestore;
TModuleHooks GHooks;

}  // namespace

std::wstring ModuleLoadLogFile() {
  std::vector<wchar_t> buf(MAX_PATH);
  DWORD n = GetEnvironmentVariableW(L"temp", buf.data(), static_cast<DWORD>(buf.size()));
  if (n >= buf.size()) {
    buf.resize(n + 1);
    n = GetEnvironmentVariableW(L"temp", buf.data(), static_cast<DWORD>(buf.size()));
  }
  return std::wstring(buf.data(), n < buf.size() ? n : 0) + L"\\zelload.log";
}

void LogLoadError(const std::wstring& name) {
  DWORD code = GetLastError();
  if (code == 0) return;
  try {
    // The line break inside the line has always been LF CR; readers of the log expect it.
    std::string line = WideToAnsi(L"Load function error: " + name + L"\n\r" + SysErrorText(code) +
                                  L" (" + std::to_wstring(code) + L")") +
                       "\r\n";
    THandle f(CreateFileW(ModuleLoadLogFile().c_str(), FILE_APPEND_DATA,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (f.IsValid()) {
      DWORD written = 0;
      WriteFile(f.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
  } catch (...) {
  }
  SetLastError(code);
}

// The programs limit the loader's search to the system folder first thing (DllSearch.h) on
// every system that has the call; asked here without making it, so that linking this file does
// not change the search of a process that has not asked for it.
static bool DllSearchCanBeLimited() {
  using TSetDefaultDllDirectories = BOOL(WINAPI*)(DWORD);
  return KernelEntry<TSetDefaultDllDirectories>("SetDefaultDllDirectories") != nullptr;
}

void LoadModules(const TModuleHooks& hooks, const wchar_t* restoreModule) {
  GHooks = hooks;
  // Where the loader's search is limited to the system folder, each delay-linked library loads
  // from there at its first call (DelayLoad.cpp), and a start that never calls one does not pay
  // for it. Where it is not (Windows XP, Vista and 7 without the loader update), a system DLL
  // that loads one of them by bare name would look in the program's folder first: there they
  // are all loaded from the system folder now, so such a load finds them in place.
  if (!DllSearchCanBeLimited()) BindDelayLoadedModules();
  if (!GRestore) {
    GRestore = std::make_unique<TApiBinding>(
        restoreModule, std::vector<TApiBinding::TEntry>{{"SRSetRestorePointW", &GSetRestorePoint}});
    // A stale error of an earlier call must not be logged.
    SetLastError(0);
    if (!GRestore->Load())
      LogLoadError(GetLastError() == ERROR_PROC_NOT_FOUND ? L"SRSetRestorePointW" : restoreModule);
  }
  if (hooks.BindSetupApi) hooks.BindSetupApi();
  if (hooks.BindCfgMgr) hooks.BindCfgMgr();
  if (hooks.BindEditionQuery) hooks.BindEditionQuery();
}

void UnloadModules() {
  if (GRestore) GRestore->Unload();
  GRestore.reset();
  TModuleHooks hooks = GHooks;
  GHooks = TModuleHooks();
  if (hooks.UnbindSetupApi) hooks.UnbindSetupApi();
  if (hooks.UnbindCfgMgr) hooks.UnbindCfgMgr();
}

TSRSetRestorePointW SRSetRestorePointWFunc() {
  return reinterpret_cast<TSRSetRestorePointW>(reinterpret_cast<void*>(GSetRestorePoint));
}

std::wstring RestoreModuleFileName() { return GRestore ? GRestore->FileName() : L""; }

}  // namespace zel
