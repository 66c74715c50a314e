// What the windowed program holds, step by step through its start in this process: the private
// bytes and the working set after each step, and what each step added. The steps are those of
// the program's start (the languages, the splash, the main window with its pages and dialogs,
// the device count and the overview), then the window closed to the notification area, shown
// again from the tray and closed again. Beside each step: the decoded resource pictures held.
//   bench_mainwin_memory
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <memory>

#include "tests/mainwin/MainProbe.h"
#include "core/Settings.h"
#include "core/Startup.h"
#include "core/SysVars.h"
#include "core/worker/Worker.h"
#include "devices/DeviceModules.h"
#include "devices/FactsJob.h"
#include "ui/dialogs/InfoForm.h"
#include "ui/lang/Lang.h"
#include "ui/main/MainForm.h"
#include "ui/main/SplashForm.h"
#include "ui/widgets/Picture.h"

namespace {

PROCESS_MEMORY_COUNTERS gLast = {};

void Step(const char* name) {
  PROCESS_MEMORY_COUNTERS now = {};
  now.cb = sizeof now;
  GetProcessMemoryInfo(GetCurrentProcess(), &now, sizeof now);
  std::printf("%-20s private %5.1f MB (+%4.1f)  working set %5.1f MB (+%4.1f)  pictures %4.2f MB\n", name,
              now.PagefileUsage / 1048576.0, (double(now.PagefileUsage) - double(gLast.PagefileUsage)) / 1048576.0,
              now.WorkingSetSize / 1048576.0,
              (double(now.WorkingSetSize) - double(gLast.WorkingSetSize)) / 1048576.0,
              zel::ui::DecodedResourcePictureBytes() / 1048576.0);
  gLast = now;
}

void Pump(DWORD ms) {
  const DWORD start = GetTickCount();
  do {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  } while (GetTickCount() - start < ms);
}

}  // namespace

int wmain() {
  using namespace zel;
  Step("process start");
  TSysVars vars;
  TModuleHooks hooks;
  AddDeviceModuleHooks(hooks);
  PrepareStart(vars, hooks);
  TMainThread::Attach();
  Step("paths and modules");
  TSysInfo info;
  TFactsJob facts(vars.SysDir);
  facts.Start();
  GetWindowsVersion(info.WindowsTypeEx);
  TSettings settings;
  LoadStartSettings(settings, vars);
  settings.CloseToTray = true;
  Step("settings");
  lang::LoadSiLangData(settings, vars);
  Step("languages");
  auto splash = std::make_unique<ui::TSplashForm>();
  splash->Show(true);
  UpdateWindow(splash->Hwnd());
  Step("splash painted");
  ui::TMainEnv env;
  env.Vars = &vars;
  env.Settings = &settings;
  env.Info = &info;
  env.Facts = &facts;
  auto form = std::make_unique<ui::TMainForm>(env);
  Step("main window built");
  form->Start(std::move(splash));
  Step("start (facts taken)");
  for (int i = 0; i < 3000 && !ui::TMainFormProbe::CountDone(*form); ++i) Pump(20);
  Pump(500);
  Step("overview shown");
  PostMessageW(form->Hwnd(), WM_CLOSE, 0, 0);
  Pump(2000);
  Step("closed to the tray");
  PostMessageW(form->Hwnd(), WM_COMMAND, ui::kCmdTrayShow, 0);
  Pump(1000);
  Step("shown again");
  PostMessageW(form->Hwnd(), WM_CLOSE, 0, 0);
  Pump(2000);
  Step("closed again");
  form.reset();
  ui::DestroyDialogs();
  return 0;
}
