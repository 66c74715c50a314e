// Zelmarine.exe: the start of the windowed program, in the order the program relies on, and
// what is undone after its message loop.
#include <windows.h>

#include <memory>

#include "core/CommandLine.h"
#include "core/DebugLog.h"
#include "core/ExitCodes.h"
#include "core/Startup.h"
#include "core/win/Error.h"
#include "core/win/Handle.h"
#include "core/win/Crypt.h"
#include "core/win/DllSearch.h"
#include "core/win/Elevation.h"
#include "core/worker/Worker.h"
#include "devices/DeviceModules.h"
#include "devices/FactsJob.h"
#include "ui/dialogs/InfoForm.h"
#include "ui/dialogs/WaitForm.h"
#include "ui/lang/Lang.h"
#include "ui/main/MainForm.h"
#include "ui/main/SplashForm.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/Window.h"

namespace {

std::wstring OwnFileName() {
  wchar_t path[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s = path;
  size_t slash = s.find_last_of(L"\\/");
  return slash == std::wstring::npos ? s : s.substr(slash + 1);
}

// ZEL_PAINT_EVENT=<name> (benchmarks only): once the splash window has been painted, and once the
// overview page has been painted with no paint left pending, the named events "<name>-splash" and
// "<name>-overview" made by the caller are set. Nothing happens without the variable.
class TPaintSignal {
 public:
  TPaintSignal() {
    wchar_t name[200] = L"";
    if (GetEnvironmentVariableW(L"ZEL_PAINT_EVENT", name, 200) - 1 >= 199) return;
    FSplash.Attach(OpenEventW(EVENT_MODIFY_STATE, FALSE, (std::wstring(name) + L"-splash").c_str()));
    FOverview.Attach(OpenEventW(EVENT_MODIFY_STATE, FALSE, (std::wstring(name) + L"-overview").c_str()));
  }

  // The splash window may have been painted in full while it was shown, before the loop runs.
  void Started() {
    if (!FSplash.IsValid()) return;
    HWND splash = FindWindowW(L"TSplashForm", nullptr);
    if (splash && IsWindowVisible(splash) && !(GetQueueStatus(QS_PAINT) & QS_PAINT)) Set(FSplash);
  }

  // Called after a WM_PAINT of that window was dispatched. The splash window is the only top
  // window besides the main one while it is shown.
  void Painted(HWND hwnd, zel::ui::TMainForm& form) {
    if (!FSplash.IsValid() && !FOverview.IsValid()) return;
    HWND root = GetAncestor(hwnd, GA_ROOT);
    if (FSplash.IsValid() && root && root != form.Hwnd() && IsWindowVisible(root)) Set(FSplash);
    if (GetQueueStatus(QS_PAINT) & QS_PAINT) return;
    if (FOverview.IsValid() && IsWindowVisible(form.Hwnd()) && form.ShownPage() == 1 && form.ShownSubPage() == 1)
      Set(FOverview);
  }

 private:
  static void Set(zel::THandle& event) {
    SetEvent(event.Get());
    event.Close();
  }
  zel::THandle FSplash;
  zel::THandle FOverview;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace zel;
  RestrictDllSearchToSystemFolder();
  TSingleRun guard(OwnFileName());
  if (!BeginStart(guard)) return kExitOk;

  TSysVars vars;
  TModuleHooks hooks;
  AddDeviceModuleHooks(hooks);
  PrepareStart(vars, hooks);
  TMainThread::Attach();
  // Settings, constants and languages each take a context of the base provider and let it go;
  // the last one let go unloads the provider and the libraries it brought, and the next one
  // loads them again. One held over the start keeps them loaded until the main window has
  // started; it is let go then, so the program idle in the tray does not keep them.
  TCryptProv heldProvider;
  try {
    heldProvider = TCryptProv::VerifyContext();
  } catch (...) {
    // Each use acquires its own context and reports its own failure.
  }

  // The machine facts (WMI, the system disk, the edition) take longer than the splash needs to
  // paint: they are asked on a thread once the splash is up, while the main window is built, and
  // the form takes them at the end of its start. Started earlier, the thread would take its
  // share of a single processor from the splash. The fonts and the window need only the
  // version, read here.
  TSysInfo info;
  TFactsJob facts(vars.SysDir);
  GetWindowsVersion(info.WindowsTypeEx);
  ui::SetDefaultFontName(ui::InstallFonts(info.WindowsTypeEx.Product, vars.PTmpDir));

  DebugLog(L"Read write settings");
  TSettings settings;
  try {
    LoadStartSettings(settings, vars);
    const std::vector<std::wstring> args = CommandLineArgs();
    const TStartSwitches switches = ReadStartSwitches(args);
    settings.Elevated = RunsElevated();
    const std::wstring service = ServiceSwitch(args, switches, settings.Elevated);
    if (!service.empty()) settings.ScanAPIHost = service;

    ui::TMainEnv env;
    env.Vars = &vars;
    env.Settings = &settings;
    env.Info = &info;
    env.Facts = &facts;
    env.Guard = &guard;
    env.Switches = switches;
    // The splash window is the first a user sees, and the main window with its pages, pictures
    // and dialogs takes several times as long to build: the splash is painted before it. The
    // languages come first, for the splash's text; the main window then builds in the active
    // language at once.
    lang::LoadSiLangData(settings, vars);
    TPaintSignal paint;
    auto splash = std::make_unique<ui::TSplashForm>();
    if (!switches.Ot) {
      splash->Show(true);
      UpdateWindow(splash->Hwnd());
      paint.Started();
    }
    facts.Start();
    auto form = std::make_unique<ui::TMainForm>(env);
    form->Start(std::move(splash));
    heldProvider = TCryptProv();
    paint.Started();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      if (msg.message == WM_PAINT) paint.Painted(msg.hwnd, *form);
    }
    form.reset();
  } catch (const std::exception& e) {
    MessageBoxW(nullptr, ExceptionText(e).c_str(), L"Zelmarine", MB_OK | MB_ICONERROR);
    return kExitLocalFailure;
  }
  ui::DestroyDialogs();
  ui::DestroyWaitForm();
  ui::RemoveFonts(info.WindowsTypeEx.Product, vars.PTmpDir);
  guard.UnregisterInstance();
  return kExitOk;
}
