// The windowed program's start and idle footprint, each against a floor measured in the same run:
//   splash   process start to the painted splash window, against a minimal program's first
//            painted window (bench_min_window)
//   overview process start to the painted overview page, against the minimal program doing the
//            bare device walk and machine-facts queries before its window (--work)
//   idle     working set with the main window closed to the notification area, against the
//            minimal program idle with its window open
// The programs report "painted" through named events (ZEL_PAINT_EVENT).
//   bench_mainwin.exe <Zelmarine.exe> <bench_min_window.exe> [PASSES]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/devices/FloorPass.h"

namespace {

using zel::bench::Median;
using zel::bench::Seconds;

struct TRun {
  double Splash = -1;    // seconds to the splash event, -1 when it never came
  double Overview = -1;  // seconds to the overview event
  SIZE_T WorkingSet = 0;
  SIZE_T Private = 0;
  bool Ended = false;  // the program ended by itself before it was measured idle
};

struct TEvent {
  explicit TEvent(const std::wstring& name) : H(CreateEventW(nullptr, TRUE, FALSE, name.c_str())) {}
  ~TEvent() {
    if (H) CloseHandle(H);
  }
  TEvent(const TEvent&) = delete;
  TEvent& operator=(const TEvent&) = delete;
  HANDLE H;
};

struct TFind {
  DWORD Pid;
  const wchar_t* Cls;
  HWND Found;
};

BOOL CALLBACK FindProc(HWND w, LPARAM p) {
  auto* f = reinterpret_cast<TFind*>(p);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  wchar_t name[64] = L"";
  GetClassNameW(w, name, 64);
  if (owner != f->Pid || (f->Cls && wcscmp(name, f->Cls) != 0)) return TRUE;
  f->Found = w;
  return FALSE;
}

HWND FindTopWindow(DWORD pid, const wchar_t* cls) {
  TFind find{pid, cls, nullptr};
  EnumWindows(FindProc, reinterpret_cast<LPARAM>(&find));
  return find.Found;
}

// The libraries the windowed program holds idle, for the floor to load too (see wmain).
std::wstring gModules;

void ListModules(HANDLE process) {
  HMODULE mods[512];
  DWORD bytes = 0;
  if (!EnumProcessModules(process, mods, sizeof mods, &bytes)) return;
  gModules.clear();
  // The first is the program itself.
  for (DWORD i = 1; i < bytes / sizeof(HMODULE) && i < 512; ++i) {
    wchar_t path[MAX_PATH] = L"";
    if (GetModuleFileNameExW(process, mods[i], path, MAX_PATH)) gModules += std::wstring(path) + L";";
  }
}

void Measure(HANDLE process, TRun& run) {
  PROCESS_MEMORY_COUNTERS pmc = {};
  pmc.cb = sizeof pmc;
  if (GetProcessMemoryInfo(process, &pmc, sizeof pmc)) {
    run.WorkingSet = pmc.WorkingSetSize;
    run.Private = pmc.PagefileUsage;
  }
}

// One start of a program; wantOverview waits for the second event too. main != nullptr drives
// the windowed program: close to the notification area, measure idle, then Exit from the tray menu.
TRun RunOnce(const std::wstring& exe, const std::wstring& args, bool zel, int pass) {
  TRun run;
  const std::wstring name = L"zelbench-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(pass) +
                            (zel ? L"-z" : L"-f") + (args.empty() ? L"" : L"w");
  TEvent splash(name + L"-splash"), overview(name + L"-overview");
  SetEnvironmentVariableW(L"ZEL_PAINT_EVENT", name.c_str());
  std::wstring cmd = L"\"" + exe + L"\"" + (args.empty() ? L"" : L" " + args);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const double t0 = Seconds();
  if (!CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    fwprintf(stderr, L"bench: %ls could not be started\n", exe.c_str());
    return run;
  }
  HANDLE both[2] = {splash.H, pi.hProcess};
  if (WaitForMultipleObjects(2, both, FALSE, 60000) == WAIT_OBJECT_0) run.Splash = Seconds() - t0;
  HANDLE next[2] = {overview.H, pi.hProcess};
  if (WaitForMultipleObjects(2, next, FALSE, 120000) == WAIT_OBJECT_0) run.Overview = Seconds() - t0;
  if (zel) {
    HWND main = FindTopWindow(pi.dwProcessId, L"TMainForm");
    if (main) PostMessageW(main, WM_CLOSE, 0, 0);  // closes to the notification area
    Sleep(2000);
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0 || (main && IsWindowVisible(main))) run.Ended = true;
    else {
      Measure(pi.hProcess, run);
      ListModules(pi.hProcess);
    }
    if (main) PostMessageW(main, WM_COMMAND, 3, 0);  // the tray menu's Exit
    if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  } else {
    Sleep(2000);
    Measure(pi.hProcess, run);
    HWND w = FindTopWindow(pi.dwProcessId, L"ZelBenchFloor");
    if (w) PostMessageW(w, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  }
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return run;
}

double Ratio(double a, double b) { return b > 0 ? a / b : 0; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    fwprintf(stderr, L"usage: bench_mainwin <Zelmarine.exe> <bench_min_window.exe> [passes]\n");
    return 2;
  }
  const std::wstring zelExe = argv[1], floorExe = argv[2];
  const int passes = argc > 3 ? std::max(5, _wtoi(argv[3])) : 5;  // the protocol's least
  // One unrecorded start of each: the first start of a program under Wine loads its DLLs cold
  // and the windowed program writes its first-run marker.
  RunOnce(floorExe, L"", false, -1);
  RunOnce(floorExe, L"--work", false, -2);
  RunOnce(zelExe, L"", true, -3);

  std::vector<double> fSplash, fWork, zSplash, zOverview, fWs, zWs, fPriv, zPriv;
  int failures = 0;
  for (int i = 0; i < passes; ++i) {
    TRun f = RunOnce(floorExe, L"", false, i);
    TRun w = RunOnce(floorExe, L"--work", false, i);
    TRun z = RunOnce(zelExe, L"", true, i);
    if (f.Splash < 0 || w.Overview < 0 || z.Splash < 0 || z.Overview < 0 || z.Ended || !f.WorkingSet || !z.WorkingSet) {
      fwprintf(stderr, L"bench: pass %d incomplete (floor %.3f, floor+work %.3f, splash %.3f, overview %.3f%ls)\n", i,
               f.Splash, w.Overview, z.Splash, z.Overview, z.Ended ? L", not idle in the tray" : L"");
      ++failures;
      continue;
    }
    fSplash.push_back(f.Splash);
    fWork.push_back(w.Overview);
    zSplash.push_back(z.Splash);
    zOverview.push_back(z.Overview);
    fWs.push_back(static_cast<double>(f.WorkingSet));
    zWs.push_back(static_cast<double>(z.WorkingSet));
    fPriv.push_back(static_cast<double>(f.Private));
    zPriv.push_back(static_cast<double>(z.Private));
    wprintf(L"pass %d: splash %.3f s (floor %.3f), overview %.3f s (floor %.3f), idle %.1f MB (floor %.1f)\n", i,
            z.Splash, f.Splash, z.Overview, w.Overview, z.WorkingSet / 1048576.0, f.WorkingSet / 1048576.0);
  }
  if (fSplash.empty()) {
    fwprintf(stderr, L"bench: no complete pass\n");
    return 1;
  }
  const double rs = Ratio(Median(zSplash), Median(fSplash));
  const double ro = Ratio(Median(zOverview), Median(fWork));
  const double rw = Ratio(Median(zWs), Median(fWs));
  wprintf(L"splash:   %.3f s against %.3f s  ratio %.2f (target 1.5)\n", Median(zSplash), Median(fSplash), rs);
  wprintf(L"overview: %.3f s against %.3f s  ratio %.2f (target 1.2)\n", Median(zOverview), Median(fWork), ro);
  wprintf(L"idle working set: %.1f MB against %.1f MB  ratio %.2f (target 1.6)\n", Median(zWs) / 1048576.0,
          Median(fWs) / 1048576.0, rw);
  wprintf(L"idle private bytes: %.1f MB against %.1f MB  ratio %.2f\n", Median(zPriv) / 1048576.0,
          Median(fPriv) / 1048576.0, Ratio(Median(zPriv), Median(fPriv)));
  // How much of the idle gap is the libraries': the floor again, loading every library the
  // program held idle (ZEL_FLOOR_LIBRARIES) before its window, touching nothing else in them.
  if (!gModules.empty()) {
    SetEnvironmentVariableW(L"ZEL_FLOOR_LIBRARIES", gModules.c_str());
    std::vector<double> libWs, libPriv, libSplash, libWork;
    for (int i = 0; i < passes; ++i) {
      TRun l = RunOnce(floorExe, L"", false, 100 + i);
      TRun lw = RunOnce(floorExe, L"--work", false, 100 + i);
      if (lw.Overview >= 0) libWork.push_back(lw.Overview);
      if (!l.WorkingSet) continue;
      if (l.Splash >= 0) libSplash.push_back(l.Splash);
      libWs.push_back(static_cast<double>(l.WorkingSet));
      libPriv.push_back(static_cast<double>(l.Private));
    }
    SetEnvironmentVariableW(L"ZEL_FLOOR_LIBRARIES", nullptr);
    // The same floors paying for the libraries' loading too: how much of the start's gap is
    // the loading of what the program links (Wine maps and starts each one) rather than its work.
    if (!libSplash.empty() && !libWork.empty())
      wprintf(L"floor loading the program's %d libraries: first paint %.3f s, with the walk and facts %.3f s; "
              L"the program against it: splash %.2f, overview %.2f\n",
              static_cast<int>(std::count(gModules.begin(), gModules.end(), L';')), Median(libSplash),
              Median(libWork), Ratio(Median(zSplash), Median(libSplash)),
              Ratio(Median(zOverview), Median(libWork)));
    if (!libWs.empty())
      wprintf(L"floor holding the program's %d libraries: working set %.1f MB, private bytes %.1f MB; "
              L"the program against it: ratio %.2f, %.2f\n",
              static_cast<int>(std::count(gModules.begin(), gModules.end(), L';')), Median(libWs) / 1048576.0,
              Median(libPriv) / 1048576.0, Ratio(Median(zWs), Median(libWs)), Ratio(Median(zPriv), Median(libPriv)));
  }
  wprintf(L"complete passes: %d of %d\n", static_cast<int>(fSplash.size()), passes);
  return failures ? 1 : 0;
}
