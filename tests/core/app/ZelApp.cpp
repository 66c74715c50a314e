// The core's start-up path in a small windowed program, named like the real one so that the
// single-instance hand-over can be tested between processes. Exit codes: 0 after a normal run,
// 3 when an earlier instance took over, 4 when the constants could not be read.
//   /ot   the main window stays hidden     /min   the main window starts minimised
//   /elevate   restart through the shell with "/waitpar /parent:… /child" right after start
//   /child     record the working folder and command line in %TEMP%\zelapp_child.txt
#include <windows.h>

#include "core/CommandLine.h"
#include "core/DebugLog.h"
#include "core/FileUtil.h"
#include "core/Resources.h"
#include "core/Startup.h"
#include "core/VersionInfo.h"
#include "core/text/Convert.h"
#include "core/win/Module.h"

namespace {

LRESULT CALLBACK MainProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(wnd, msg, wp, lp);
}

void RecordChild(const zel::TSysVars& vars) {
  wchar_t cwd[MAX_PATH] = L"";
  GetCurrentDirectoryW(MAX_PATH, cwd);
  zel::WriteTextFile(vars.TmpDir + L"zelapp_child.txt",
                     std::wstring(cwd) + L"|" + GetCommandLineW());
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  std::wstring exe = zel::ModuleFileName();
  zel::TSingleRun guard(exe.substr(exe.find_last_of(L'\\') + 1));
  // The notice of debug mode would wait for a click: the tests read the log instead.
  if (!zel::BeginStart(guard, nullptr)) return 3;
  zel::TSysVars vars;
  zel::PrepareStart(vars);
  zel::TSettings settings;
  try {
    zel::LoadStartSettings(settings, vars);
  } catch (const zel::EProtectedResourceError&) {
    return 4;
  }
  if (zel::HasSwitch(L"child")) RecordChild(vars);

  WNDCLASSW wc{};
  wc.lpfnWndProc = MainProc;
  wc.hInstance = instance;
  wc.lpszClassName = zel::kMainWindowClass;
  RegisterClassW(&wc);
  HWND main = CreateWindowExW(0, zel::kMainWindowClass, vars.AppName.c_str(), WS_OVERLAPPEDWINDOW,
                              40, 40, 300, 200, nullptr, nullptr, instance, nullptr);
  if (main == nullptr) return 5;
  guard.RegisterInstance(main);
  zel::SetDebugMode(false);
  zel::MarkFirstRun(zel::TSettingsStore::Of(settings), vars);
  zel::DebugLog(L"Main window created");
  if (!zel::HasSwitch(L"ot"))
    ShowWindow(main, zel::HasSwitch(L"min") ? SW_SHOWMINNOACTIVE : SW_SHOWNOACTIVATE);
  if (zel::HasSwitch(L"elevate"))
    zel::RestartElevated(L"/waitpar " + zel::TSingleRun::ParentSwitch() + L" /child", main,
                         vars.AppExe, vars.AppDir);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (IsWindow(main)) DestroyWindow(main);
  zel::WriteSettings(settings, vars);
  zel::UnloadModules();
  return 0;
}
