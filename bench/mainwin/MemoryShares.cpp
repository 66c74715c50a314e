// What the windowed program holds, step by step through its start in this process: the private
// bytes and the working set after each step, and what each step added. The steps are those of
// the program's start (the languages, the splash, the main window with its pages and dialogs,
// the device count and the overview), then the window closed to the notification area, shown
// again from the tray and closed again. Beside each step: the decoded resource pictures held.
// At the end: what is resident idle, by owner (the program's image, each library, private
// memory, other mapped files), from the pages' working-set flags.
//   bench_mainwin_memory
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>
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

// Resident bytes of each owner of the address space: an image by its file name, else private
// memory or mapped files.
void ResidentByOwner() {
  std::map<std::wstring, double> owners;
  std::vector<PSAPI_WORKING_SET_EX_INFORMATION> pages;
  MEMORY_BASIC_INFORMATION mbi;
  const char* p = nullptr;
  while (VirtualQuery(p, &mbi, sizeof mbi) == sizeof mbi) {
    const char* next = static_cast<const char*>(mbi.BaseAddress) + mbi.RegionSize;
    if (mbi.State == MEM_COMMIT) {
      std::wstring owner = mbi.Type == MEM_PRIVATE ? L"(private memory)" : L"(mapped files)";
      wchar_t path[MAX_PATH] = L"";
      if (mbi.Type == MEM_IMAGE &&
          GetModuleFileNameW(static_cast<HMODULE>(mbi.AllocationBase), path, MAX_PATH)) {
        owner = path;
        owner = owner.substr(owner.find_last_of(L"\\/") + 1);
      }
      const size_t count = mbi.RegionSize / 4096;
      pages.assign(count, PSAPI_WORKING_SET_EX_INFORMATION{});
      for (size_t i = 0; i < count; ++i) pages[i].VirtualAddress = const_cast<char*>(static_cast<const char*>(mbi.BaseAddress)) + i * 4096;
      if (count && QueryWorkingSetEx(GetCurrentProcess(), pages.data(), static_cast<DWORD>(count * sizeof pages[0])))
        for (const auto& page : pages) owners[owner] += page.VirtualAttributes.Valid ? 4096 : 0;
    }
    if (next <= p) break;
    p = next;
  }
  std::vector<std::pair<double, std::wstring>> sorted;
  double total = 0;
  for (const auto& [name, bytes] : owners) {
    sorted.push_back({bytes, name});
    total += bytes;
  }
  std::sort(sorted.rbegin(), sorted.rend());
  PROCESS_MEMORY_COUNTERS now = {};
  now.cb = sizeof now;
  GetProcessMemoryInfo(GetCurrentProcess(), &now, sizeof now);
  // The rest of the working set lies outside the address space Windows code sees: Wine's unix
  // libraries (X11, FreeType, GnuTLS, ...), their memory and fonts.
  std::printf("resident idle, by owner: %.1f MB in the Windows address space; %.1f MB more of the working set "
              "is Wine's unix side\n",
              total / 1048576.0, (static_cast<double>(now.WorkingSetSize) - total) / 1048576.0);
  for (const auto& [bytes, name] : sorted)
    if (bytes >= 65536) std::printf("  %6.2f MB  %ls\n", bytes / 1048576.0, name.c_str());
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
  ResidentByOwner();
  form.reset();
  ui::DestroyDialogs();
  return 0;
}
