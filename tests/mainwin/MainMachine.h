#pragma once
// What the tests of the windowed program share: the machine the program would start on (paths,
// facts, settings, languages, made once per test program) and message pumps that wait for the
// windows and workers of this thread.
#include <windows.h>

#include <string>

#include "core/Settings.h"
#include "core/Startup.h"
#include "core/SysVars.h"
#include "core/worker/Worker.h"
#include "devices/DeviceModules.h"
#include "devices/SysInfo.h"
#include "ui/lang/Lang.h"

namespace zel::test {

struct TMachine {
  TSysVars Vars;
  TSettings Settings;
  TSysInfo Info;
};

inline TMachine& Machine() {
  static TMachine* m = [] {
    auto* m = new TMachine;
    TModuleHooks hooks;
    AddDeviceModuleHooks(hooks);
    PrepareStart(m->Vars, hooks);
    m->Vars.AppName = L"Zelmarine";
    TMainThread::Attach();
    GetSysInfo(m->Info, m->Vars);
    LoadStartSettings(m->Settings, m->Vars);
    lang::LoadSiLangData(m->Settings, m->Vars);
    return m;
  }();
  return *m;
}

// Runs this thread's messages for ms milliseconds (a quit message is dropped).
inline void Pump(DWORD ms) {
  const DWORD start = GetTickCount();
  do {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  } while (GetTickCount() - start < ms);
}

// Pumps until the condition holds; false after the time limit.
template <class F>
bool PumpUntil(F done, DWORD limitMs = 60000) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > limitMs) return false;
    Pump(20);
  }
  return true;
}

// The reference service the test command started for this test.
inline std::wstring ServiceUrl() {
  wchar_t url[256] = L"";
  GetEnvironmentVariableW(L"ZEL_REFSERVICE_URL", url, 256);
  return url;
}

}  // namespace zel::test
