// The main window on the fixture machine, left while a question or a message is open: Exit from
// the tray and the end of the Windows session must still end the program and keep the settings,
// and a scan's end or a timer tick under an open message must not pull a worker from under its
// own end handler. Everything is driven by window messages from a thread timer, which every
// modal loop dispatches.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "core/FileUtil.h"
#include "core/Settings.h"
#include "core/worker/Worker.h"
#include "install/HelperRun.h"
#include "tests/mainwin/MainProbe.h"
#include "tests/gallery/Shot.h"
#include "tests/mainwin/MainFind.h"
#include "tests/mainwin/MainMachine.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/InfoForm.h"
#include "ui/lang/Lang.h"
#include "ui/main/ControlIds.h"
#include "ui/main/MainForm.h"

namespace zel {
namespace {

using test::Machine;
using test::PumpUntil;

// The liveness bound of an exit: not a timing target, only how long a test waits for an end.
constexpr DWORD kExitDeadlineMs = 30000;

std::function<void()> gTick;
void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD) {
  if (gTick) gTick();
}

// A yes/no question of the system (the install's cancel question) that is open.
BOOL CALLBACK FindQuestion(HWND w, LPARAM lp) {
  wchar_t cls[16] = L"";
  GetClassNameW(w, cls, 16);
  if (wcscmp(cls, L"#32770") == 0 && IsWindowVisible(w)) {
    *reinterpret_cast<HWND*>(lp) = w;
    return FALSE;
  }
  return TRUE;
}
HWND OpenSystemQuestion() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindQuestion, reinterpret_cast<LPARAM>(&found));
  return found;
}

bool MessageUp() {
  ui::TInfoForm& d = ui::InfoForm();
  return d.InModal() && IsWindowVisible(d.Hwnd());
}
bool RetryQuestionUp() { return MessageUp() && ui::InfoForm().BtnRetry().Visible(); }
bool ErrorMessageUp() {
  return MessageUp() && ui::InfoForm().Message().Text().find(L"Broken service") != std::wstring::npos;
}

// Records what the program would open for the user instead of opening it.
struct TRecordingLauncher : TLauncher {
  std::vector<std::wstring> Opened;
  bool ThroughDesktopShell(const std::wstring& target) override {
    Opened.push_back(target);
    return true;
  }
  bool Direct(const std::wstring& target, HWND) override {
    Opened.push_back(target);
    return true;
  }
};

// Ends the whole test program when an exit does not end the window's loop in time: a deadlock
// would otherwise hold the test until the suite's own limit, with nothing said.
class TWatchdog {
 public:
  explicit TWatchdog(const char* what) : FWhat(what), FEnded(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    FThread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
  }
  ~TWatchdog() {
    SetEvent(FEnded);
    WaitForSingleObject(FThread, INFINITE);
    CloseHandle(FThread);
    CloseHandle(FEnded);
  }

 private:
  static DWORD WINAPI Run(void* p) {
    auto* self = static_cast<TWatchdog*>(p);
    if (WaitForSingleObject(self->FEnded, kExitDeadlineMs) == WAIT_OBJECT_0) return 0;
    fprintf(stderr, "FAILED: %s: the program still runs %lu s after the exit\n", self->FWhat,
            kExitDeadlineMs / 1000);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return 0;
  }
  const char* FWhat;
  HANDLE FEnded;
  HANDLE FThread = nullptr;
};

class ExitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetWorkerChecks(true);
    test::TMachine& m = Machine();
    FState = test::EnvPath(L"ZEL_REFSERVICE_STATE");
    ASSERT_FALSE(FState.empty());
    Faults("");
    m.Settings.ScanAPIHost = test::ServiceUrl();
    m.Settings.CloseToTray = true;
    lang::SetActiveLanguage(1);
    FStub = test::ReadFileBytes(test::EnvPath(L"ZEL_STUB_HELPER"));
    ASSERT_FALSE(FStub.empty());
    SetEnvironmentVariableW(L"ZEL_STUB_EXIT", L"0");
    test::DeleteTree(m.Vars.DrvSaveDir);
    FTimer = SetTimer(nullptr, 0, 40, OnTick);
  }
  void TearDown() override {
    gTick = nullptr;
    KillTimer(nullptr, FTimer);
    Faults("");
    if (FHold) SetEvent(FHold);
    FForm.reset();
    ui::DestroyDialogs();
    if (FHold) CloseHandle(FHold);
    DropQuit();
  }
  static void DropQuit() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  void Faults(const std::string& text) { test::WriteFileBytes(FState + L"\\faults", text); }

  ui::TMainForm& Open(TStartSwitches switches = TStartSwitches()) {
    test::TMachine& m = Machine();
    ui::TMainEnv env;
    env.Vars = &m.Vars;
    env.Settings = &m.Settings;
    env.Info = &m.Info;
    env.Switches = switches;
    env.Launcher = &FLauncher;
    env.Elevation.ElevatedToken = [] { return false; };
    env.Elevation.AccountId = [] { return std::wstring(L"S-1-5-21-zel-test"); };
    env.AdjustInstallEnv = [this](TInstallEnv& e) {
      e.HelperBytes = [this](const std::wstring&) { return FStub; };
      e.Installed.SettingsKey = Machine().Settings.AppSettingsKey + L"\\ExitTests";
      e.Pause = [](DWORD) {};
      // The run waits in its download step, cancel enabled, until the test lets it go.
      e.FreeSpaceMB = [this](const std::wstring& path) {
        if (FHold) WaitForSingleObject(FHold, 20000);
        return GetFreeDiskSpaceMB(path);
      };
      e.RestorePoint = [](const TRestorePointCall& c, TRestorePointStatus& s) {
        s.Status = 0;
        s.SequenceNumber = c.EventType == 100 ? 7 : c.SequenceNumber;
        return true;
      };
    };
    DropQuit();
    FForm = std::make_unique<ui::TMainForm>(env);
    FForm->DrvInstallForm().RestartWindowsFn = [] { return true; };
    FForm->Start();
    EXPECT_TRUE(PumpUntil([&] { return ui::TMainFormProbe::CountDone(*FForm); }));
    return *FForm;
  }

  // The settings key's IDLang value is gone; true when it is back (the settings were written).
  std::wstring SettingsKey() { return Machine().Settings.AppSettingsKey; }
  void ForgetStoredLanguage() {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SettingsKey().c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      RegDeleteValueW(key, L"IDLang");
      RegCloseKey(key);
    }
  }
  bool StoredLanguage() {
    DWORD value = 0, size = sizeof(value);
    return RegGetValueW(HKEY_CURRENT_USER, SettingsKey().c_str(), L"IDLang", RRF_RT_REG_DWORD, nullptr, &value,
                        &size) == ERROR_SUCCESS;
  }

  // Runs the window's loop the way the program's own does, until its quit message.
  void RunUntilQuit() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }

  TRecordingLauncher FLauncher;
  std::unique_ptr<ui::TMainForm> FForm;
  std::wstring FState;
  std::string FStub;
  HANDLE FHold = nullptr;
  UINT_PTR FTimer = 0;
};

enum class TSituation { RetryQuestion, ErrorMessage, InstallCancelQuestion };
enum class TWayOut { TrayExit, SessionEnd };

struct TExitCase {
  const char* Name;
  TSituation Situation;
  TWayOut Way;
};

class ExitWhileAsking : public ExitTest, public ::testing::WithParamInterface<TExitCase> {};

TEST_P(ExitWhileAsking, EndsAndKeepsTheSettings) {
  const TExitCase c = GetParam();
  ui::TMainForm& form = Open();
  ui::TDrvInstallForm& inst = form.DrvInstallForm();
  std::function<bool()> up;
  bool clicked = false;
  if (c.Situation == TSituation::InstallCancelQuestion) {
    // Results to install from, then a run held in its download step and its cancel asked.
    form.SetActivePage(1, 1, false);
    SendMessageW(test::Ctl(form.Hwnd(), ui::ids::kScanNow), BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !form.Busy(); }, 120000));
    ASSERT_EQ(form.ShownSubPage(), 3);
    FHold = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    gTick = [&] {
      if (!clicked && inst.DrvInstThreadWork && inst.CancelEnabled() && IsWindowVisible(inst.Hwnd()) &&
          !inst.ArchiveText().empty() && inst.ArchiveText() != lang::Msg(L"strrsPreparing")) {
        clicked = true;
        PostMessageW(inst.CancelButton(), BM_CLICK, 0, 0);
      }
    };
    PostMessageW(test::Ctl(form.Hwnd(), ui::ids::kUpdateAll), BM_CLICK, 0, 0);
    up = [] { return OpenSystemQuestion() != nullptr; };
  } else {
    Faults(c.Situation == TSituation::RetryQuestion ? "refuse=1\n" : "errcode=5\nerrmsg=Broken service\n");
    form.SetActivePage(1, 1, false);
    PostMessageW(test::Ctl(form.Hwnd(), ui::ids::kScanNow), BM_CLICK, 0, 0);
    up = c.Situation == TSituation::RetryQuestion ? RetryQuestionUp : ErrorMessageUp;
  }
  ForgetStoredLanguage();
  std::unique_ptr<TWatchdog> watchdog;
  std::function<void()> arrange = gTick;
  bool sawSituation = false;
  const DWORD arranging = GetTickCount();
  bool gaveUp = false;
  gTick = [&] {
    if (gaveUp) return;
    if (arrange) arrange();
    if (!watchdog && GetTickCount() - arranging > 120000) {
      ADD_FAILURE() << "the question or message never came up";
      gaveUp = true;
      PostQuitMessage(0);
      return;
    }
    if (watchdog || !up()) return;
    sawSituation = true;
    watchdog = std::make_unique<TWatchdog>(c.Name);
    if (c.Way == TWayOut::TrayExit) {
      PostMessageW(form.Hwnd(), WM_COMMAND, ui::kCmdTrayExit, 0);
    } else {
      if (SendMessageW(form.Hwnd(), WM_QUERYENDSESSION, 0, 0)) SendMessageW(form.Hwnd(), WM_ENDSESSION, TRUE, 0);
    }
  };
  RunUntilQuit();
  gTick = nullptr;
  watchdog.reset();
  EXPECT_TRUE(sawSituation);
  EXPECT_TRUE(StoredLanguage()) << "the settings were not written";
  EXPECT_FALSE(form.Busy());
  EXPECT_FALSE(inst.DrvInstThreadWork);
  EXPECT_EQ(OpenSystemQuestion(), nullptr);
  EXPECT_FALSE(MessageUp());
  // Leaving while the cancel question is open counts as its "Yes".
  if (c.Situation == TSituation::InstallCancelQuestion) {
    EXPECT_TRUE(inst.InstCancelled);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExitWhileAsking,
    ::testing::Values(TExitCase{"RetryQuestion_TrayExit", TSituation::RetryQuestion, TWayOut::TrayExit},
                      TExitCase{"RetryQuestion_SessionEnd", TSituation::RetryQuestion, TWayOut::SessionEnd},
                      TExitCase{"ErrorMessage_TrayExit", TSituation::ErrorMessage, TWayOut::TrayExit},
                      TExitCase{"ErrorMessage_SessionEnd", TSituation::ErrorMessage, TWayOut::SessionEnd},
                      TExitCase{"InstallCancel_TrayExit", TSituation::InstallCancelQuestion, TWayOut::TrayExit},
                      TExitCase{"InstallCancel_SessionEnd", TSituation::InstallCancelQuestion,
                                TWayOut::SessionEnd}),
    [](const ::testing::TestParamInfo<TExitCase>& info) { return std::string(info.param.Name); });

// The retry question comes up over the covered scanning page while the scan waits for it; its
// Cancel ends the scan as a give-up: the support page, the overview, no error message.
TEST_F(ExitTest, RetryQuestionOverTheScanningPageAndItsCancel) {
  ui::TMainForm& form = Open();
  Faults("refuse=1\n");
  const std::wstring dir = test::EnvPath(L"ZEL_SCREENSHOTS");
  CreateDirectoryW(dir.c_str(), nullptr);
  const struct {
    int Lang;
    const wchar_t* Code;
  } languages[] = {{1, L"en"}, {18, L"ru"}, {17, L"ja"}};
  for (const auto& language : languages) {
    SCOPED_TRACE(language.Lang);
    ASSERT_TRUE(lang::SetActiveLanguage(language.Lang));
    FLauncher.Opened.clear();
    form.SetActivePage(1, 1, false);
    DWORD upSince = 0;
    int questions = 0, errors = 0;
    bool answered = false;
    std::wstring seen;
    gTick = [&] {
      if (ErrorMessageUp() || (MessageUp() && !ui::InfoForm().BtnRetry().Visible())) ++errors;
      if (answered || !RetryQuestionUp()) return;
      if (upSince == 0) {
        upSince = GetTickCount();
        ++questions;
        seen = ui::InfoForm().Message().Text();
        return;
      }
      if (GetTickCount() - upSince < 600) return;  // the dialog and the cover have faded in
      RECT r;
      GetWindowRect(form.Hwnd(), &r);
      EXPECT_TRUE(test::SavePng(test::CaptureScreenRect(r),
                                dir + L"\\forms-retry-question-" + language.Code + L".png"));
      EXPECT_TRUE(form.Busy()) << "the scan ended under its own question";
      answered = true;
      PostMessageW(ui::InfoForm().BtnCancel().Hwnd(), BM_CLICK, 0, 0);
    };
    SendMessageW(test::Ctl(form.Hwnd(), ui::ids::kScanNow), BM_CLICK, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return answered && !form.Busy(); }, 120000));
    test::Pump(300);
    gTick = nullptr;
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(seen, lang::Msg(L"strrsNeedInternet"));
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(form.ShownSubPage(), 1);
    ASSERT_EQ(FLauncher.Opened.size(), 1u);
    EXPECT_NE(FLauncher.Opened[0].find(L"internet_issue"), std::wstring::npos);
  }
  lang::SetActiveLanguage(1);
}

// A visible "/as" start scans at once from the device count's end.
TEST_F(ExitTest, VisibleAutoScanStartScansToTheResults) {
  TStartSwitches as;
  as.As = true;
  ui::TMainForm& form = Open(as);
  EXPECT_TRUE(PumpUntil([&] { return !form.Busy(); }, 120000));
  EXPECT_EQ(form.ShownSubPage(), 3);
  EXPECT_GT(test::GridRows(test::Ctl(form.Hwnd(), ui::ids::kDriverGrid)), 1);
}

// The automatic scan's tick while a scan's error message is open starts nothing under it.
TEST_F(ExitTest, TimerTickUnderAnOpenErrorMessageStartsNoScan) {
  ui::TMainForm& form = Open();
  Faults("errcode=5\nerrmsg=Broken service\n");
  form.SetActivePage(1, 1, false);
  bool ticked = false, busyUnderMessage = false, answered = false;
  gTick = [&] {
    if (answered || !ErrorMessageUp()) return;
    if (!ticked) {
      ticked = true;
      SendMessageW(form.Hwnd(), WM_TIMER, ui::kAutoScanTimer, 0);
      busyUnderMessage = form.Busy();
      return;
    }
    answered = true;
    PostMessageW(ui::InfoForm().BtnOK().Hwnd(), BM_CLICK, 0, 0);
  };
  SendMessageW(test::Ctl(form.Hwnd(), ui::ids::kScanNow), BM_CLICK, 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return answered && !MessageUp() && !form.Busy(); }, 120000));
  EXPECT_TRUE(ticked);
  EXPECT_FALSE(busyUnderMessage) << "a scan started under the open message";
}

}  // namespace
}  // namespace zel
