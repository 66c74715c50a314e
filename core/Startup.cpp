#include "core/Startup.h"

#include <windows.h>

#include <cstdio>

#include "core/CommandLine.h"
#include "core/DebugLog.h"
#include "core/FileUtil.h"

namespace zel {

void ShowPlainMessage(const std::wstring& text) {
  MessageBoxW(nullptr, text.c_str(), L"Zelmarine", MB_OK);
}

bool BeginStart(TSingleRun& guard, const TNotify& notify) {
  if (HasSwitch(L"dbg12")) SetDebugMode(true);
  if (IsDebugMode() && notify) notify(L"Program works in debug mode");
  if (HasSwitch(L"waitpar")) TSingleRun::WaitParent(SwitchValue(L"parent"));
  return !guard.ActivatePrevInstance();
}

void PrepareStart(TSysVars& vars, const TModuleHooks& hooks) {
  FillSysVars(vars);
  ForceDirectories(vars.PTmpDir);
  StartDebugLog(vars.PTmpDir);
  try {
    LoadModules(hooks);
  } catch (...) {
    // The program works without the optional modules; their failures are in the load log.
  }
}

void LoadStartSettings(TSettings& settings, const TSysVars& vars) {
  DebugLog(L"Read write settings");
  ReadSettings(settings);
  ReadPartnerFile(settings, TSettingsStore::Of(settings), vars);
  WriteSettings(settings, vars);
}

bool MarkFirstRun(const TSettingsStore& store, const TSysVars& vars) {
  if (!store.ReadFlagStr(L"firstrun").empty()) return false;
  SYSTEMTIME t;
  GetLocalTime(&t);
  wchar_t stamp[32];
  swprintf(stamp, 32, L"%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
           t.wMinute, t.wSecond);
  store.WriteFlagStr(L"firstrun", std::wstring(stamp) + L" " + vars.UTimeZone);
  return true;
}

}  // namespace zel
