// The install and backup windows as a person meets them from the main window: the fixture
// machine, the reference service, a stub helper for the installer, the rights check and the
// elevated restart through injected queries, dialogs answered from timers, screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include "core/DebugLog.h"
#include "core/FileUtil.h"
#include "core/Settings.h"
#include "core/Startup.h"
#include "core/worker/Worker.h"
#include "devices/DeviceModules.h"
#include "install/HelperRun.h"
#include "scan/SavedDrvList.h"
#include "service/DevListFile.h"
#include "tests/mainwin/MainProbe.h"
#include "tests/gallery/Shot.h"
#include "tests/mainwin/MainFind.h"
#include "tests/mainwin/MainMachine.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/InfoForm.h"
#include "ui/lang/Lang.h"
#include "ui/main/MainForm.h"

namespace zel {
namespace {

namespace ids = ui::ids;
using test::Machine;
using test::TMachine;
using test::Pump;
using test::PumpUntil;

std::string Narrow(const std::wstring& s) {
  std::string out;
  for (wchar_t c : s) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

constexpr wchar_t kAccount[] = L"S-1-5-21-zel-test";

// What the dialogs that come up are answered, and what they said. Everything is driven from a
// timer, since each dialog runs its own modal loop inside the call that shows it.
struct TDialogs {
  bool ConfirmYes = false;      // the system's yes/no question
  bool AcceptPrompt = false;    // OK (else Cancel) where the message dialog has both
  std::vector<std::wstring> Messages;  // texts of the message dialogs
  int Questions = 0;
  bool InfoAnswered = false;
  std::wstring AnsweredText;
  // Runs on every tick before the dialogs are answered (a test's own step).
  std::function<void()> OnTick;
  // Runs with each message dialog before it is answered (a screenshot).
  std::function<void(HWND)> OnMessage;
};
TDialogs gDialogs;

BOOL CALLBACK AnswerQuestion(HWND w, LPARAM) {
  wchar_t cls[16] = L"";
  GetClassNameW(w, cls, 16);
  if (wcscmp(cls, L"#32770") == 0 && IsWindowVisible(w)) {
    ++gDialogs.Questions;
    PostMessageW(w, WM_COMMAND, gDialogs.ConfirmYes ? IDYES : IDNO, 0);
    ShowWindow(w, SW_HIDE);  // answered once
  }
  return TRUE;
}

void CALLBACK AnswerDialogs(HWND, UINT, UINT_PTR, DWORD) {
  if (gDialogs.OnTick) gDialogs.OnTick();
  EnumThreadWindows(GetCurrentThreadId(), AnswerQuestion, 0);
  ui::TInfoForm& dialog = ui::InfoForm();
  if (!dialog.InModal() || !IsWindowVisible(dialog.Hwnd())) {
    gDialogs.InfoAnswered = false;
    return;
  }
  // The same dialog may come up again at once with another text (a message, then the restart
  // prompt) without a tick seeing it closed in between.
  if (gDialogs.InfoAnswered && dialog.Message().Text() == gDialogs.AnsweredText) return;
  gDialogs.InfoAnswered = true;
  gDialogs.AnsweredText = dialog.Message().Text();
  gDialogs.Messages.push_back(dialog.Message().Text());
  if (gDialogs.OnMessage) gDialogs.OnMessage(dialog.Hwnd());
  const bool cancel = dialog.BtnCancel().Visible() && !gDialogs.AcceptPrompt;
  PostMessageW((cancel ? dialog.BtnCancel() : dialog.BtnOK()).Hwnd(), BM_CLICK, 0, 0);
}

// A test's own step, run after each message sent to a window of this thread as well as on the
// timer (see the backup stop below).
LRESULT CALLBACK AfterSentMessage(int code, WPARAM wp, LPARAM lp) {
  static bool inside = false;
  if (code == HC_ACTION && !inside && gDialogs.OnTick) {
    inside = true;
    gDialogs.OnTick();
    inside = false;
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

class Forms : public ::testing::Test {
 protected:
  void SetUp() override {
    TMachine& m = Machine();
    FState = test::EnvPath(L"ZEL_REFSERVICE_STATE");
    ASSERT_FALSE(FState.empty());
    Faults("");
    m.Settings.ScanAPIHost = test::ServiceUrl();
    m.Settings.CloseToTray = true;
    lang::SetActiveLanguage(1);
    gDialogs = TDialogs();
    FStub = test::ReadFileBytes(test::EnvPath(L"ZEL_STUB_HELPER"));
    ASSERT_FALSE(FStub.empty());
    SetEnvironmentVariableW(L"ZEL_STUB_EXIT", L"0");
    RegDeleteKeyW(HKEY_CURRENT_USER, (m.Settings.AppSettingsKey + L"\\FormsTests").c_str());
    // Wine gives every process a full token with a linked one: a test says which it means.
    FElevation.ElevatedToken = [] { return false; };
    FScanAPIHostDev = m.Settings.ScanAPIHostDev;
    RemovePlanted();
    // Each run downloads afresh: nothing of an earlier run is reused.
    test::DeleteTree(m.Vars.DrvSaveDir);
    FTimer = SetTimer(nullptr, 0, 40, AnswerDialogs);
  }
  void TearDown() override {
    RemovePlanted();
    // Dialogs of a worker that is being stopped are still answered.
    Faults("");
    FForm.reset();
    ui::DestroyDialogs();
    KillTimer(nullptr, FTimer);
    if (FHold) CloseHandle(FHold);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  void Faults(const std::string& text) { test::WriteFileBytes(FState + L"\\faults", text); }
  // What a test planted for the elevated instance goes, also after a run that ended midway.
  void RemovePlanted() {
    TSettings& settings = Machine().Settings;
    const TSettingsStore store = TSettingsStore::Of(settings);
    store.DeleteFlag(L"devhost");
    store.DeleteFlag(L"betadb");
    settings.ScanAPIHostDev = FScanAPIHostDev;
    settings.UseProxy = false;
    settings.ProxyHost.clear();
    settings.ProxyPort.clear();
  }
  // What the reference service has been asked since the log was this long.
  std::string AccessLog() { return test::ReadFileBytes(FState + L"\\access.log"); }

  ui::TMainForm& Open(const TStartSwitches& switches = TStartSwitches()) {
    TMachine& m = Machine();
    ui::TMainEnv env;
    env.Vars = &m.Vars;
    env.Settings = &m.Settings;
    env.Info = &m.Info;
    env.Switches = switches;
    env.Elevation = FElevation;
    env.Elevation.AccountId = [] { return std::wstring(kAccount); };
    env.AdjustInstallEnv = [this](TInstallEnv& e) {
      e.HelperBytes = [this](const std::wstring&) { return FStub; };
      e.Verify = FVerify;
      // The stub "installs" nothing: its outcomes must not tell later scans the offers are in.
      e.Installed.SettingsKey = Machine().Settings.AppSettingsKey + L"\\FormsTests";
      DWORD pause = FPauseMs;
      e.Pause = [pause](DWORD) { Sleep(pause); };
      // A test may hold the run in its download step (cancel enabled) until it has clicked.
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
    FForm.reset();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    FForm = std::make_unique<ui::TMainForm>(env);
    FForm->DrvInstallForm().RestartWindowsFn = [this] {
      ++FWindowsRestarts;
      return true;
    };
    FForm->DrvInstallForm().EndProgram = [this] { ++FProgramEnds; };
    FForm->Start();
    EXPECT_TRUE(PumpUntil([&] { return ui::TMainFormProbe::CountDone(*FForm); }));
    Pump(100);
    return *FForm;
  }

  void Scan() {
    FForm->SetActivePage(1, 1, false);
    SendMessageW(test::Ctl(FForm->Hwnd(), ids::kScanNow), BM_CLICK, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return !FForm->Busy(); }, 120000));
    Pump(100);
    std::wstring said;
    for (const std::wstring& m : gDialogs.Messages) said += m + L"\n";
    ASSERT_EQ(test::ShownSubPage(FForm->Hwnd()), 3) << Narrow(said);
    ASSERT_GT(test::GridRows(test::Ctl(FForm->Hwnd(), ids::kDriverGrid)), 1);
  }

  // The device of the results page's row.
  std::wstring RowUID(int row) {
    const TDrvRec* d = test::OfferOfRow(ui::TMainFormProbe::DrvList(*FForm), row);
    EXPECT_TRUE(d && d->DevName == test::GridRowName(test::Ctl(FForm->Hwnd(), ids::kDriverGrid), row));
    return d ? d->DeviceUID : L"";
  }
  int Offers() {
    int n = 0;
    for (const TDrvRec& d : ui::TMainFormProbe::DrvList(*FForm)) n += !d.nDriverDate.empty() && !d.URL.empty() && !d.Hidden;
    return n;
  }

  void Shot(HWND window, const std::wstring& name) {
    const std::wstring dir = test::EnvPath(L"ZEL_SCREENSHOTS");
    CreateDirectoryW(dir.c_str(), nullptr);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    test::TImage image = test::CaptureWindow(window);
    std::map<DWORD, size_t> counts;
    for (DWORD p : image.Pixels) ++counts[p];
    EXPECT_GT(counts.size(), 20u) << Narrow(name);
    EXPECT_TRUE(test::SavePng(image, dir + L"\\forms-" + name + L".png"));
  }

  std::unique_ptr<ui::TMainForm> FForm;
  TPackageVerifier FVerify = AcceptEveryPackage;
  ui::TElevationHooks FElevation;
  std::wstring FScanAPIHostDev;
  std::wstring FState;
  std::string FStub;
  DWORD FPauseMs = 0;
  HANDLE FHold = nullptr;  // set: the run goes on
  UINT_PTR FTimer = 0;
  int FWindowsRestarts = 0;
  int FProgramEnds = 0;
};

TEST_F(Forms, InstallOneAndAllThroughTheWindowWithTheRestartPrompt) {
  struct {
    const char* Name;
    bool All;
    const wchar_t* StubExit;  // 0x80000000: installed, Windows must restart
    bool AcceptRestart;
    const wchar_t* MessageId;
    bool Rescan;
  } cases[] = {
      {"one device, done", false, L"0", false, L"strrsDrvInstallComplete", true},
      {"all devices, restart declined", true, L"2147483648", false, L"strrsNeedRebootDialog", true},
      {"one device, restart accepted", false, L"2147483648", true, L"strrsNeedRebootDialog", false},
  };
  ui::TMainForm& form = Open();
  Scan();
  EXPECT_TRUE(IsWindowEnabled(test::Ctl(form.Hwnd(), ids::kUpdateAll)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The results of the scan before, or of the new scan the last run asked for.
    ASSERT_EQ(test::ShownSubPage(form.Hwnd()), 3);
    test::DeleteTree(Machine().Vars.DrvSaveDir);
    SetEnvironmentVariableW(L"ZEL_STUB_EXIT", c.StubExit);
    gDialogs.Messages.clear();
    gDialogs.AcceptPrompt = c.AcceptRestart;
    FWindowsRestarts = FProgramEnds = 0;
    const std::wstring uid = RowUID(0);
    const int offers = Offers();
    if (c.All) SendMessageW(test::Ctl(form.Hwnd(), ids::kUpdateAll), BM_CLICK, 0, 0);
    else form.DoInstallDriver(uid);
    ui::TDrvInstallForm& inst = form.DrvInstallForm();
    EXPECT_FALSE(inst.DrvInstThreadWork);
    EXPECT_FALSE(IsWindowVisible(inst.Hwnd()));
    ASSERT_EQ(gDialogs.Messages.size(), 1u);
    EXPECT_EQ(gDialogs.Messages[0], lang::Msg(c.MessageId));
    if (c.All) {
      EXPECT_EQ(static_cast<int>(inst.DeviceResults().size()), offers);
    } else {
      ASSERT_EQ(inst.DeviceResults().size(), 1u);
      EXPECT_EQ(inst.DeviceResults()[0].substr(0, uid.size() + 1), uid + L"=");
    }
    EXPECT_EQ(FWindowsRestarts, c.AcceptRestart ? 1 : 0);
    EXPECT_EQ(FProgramEnds, c.AcceptRestart ? 1 : 0);
    EXPECT_EQ(inst.NeedRescan, c.Rescan);
    // Asked for, a new scan starts at once; it never ran over the install.
    EXPECT_EQ(test::ShownSubPage(form.Hwnd()), c.Rescan ? 2 : 3);
    EXPECT_TRUE(PumpUntil([&] { return !form.Busy(); }, 120000));
  }
}

// A device whose install fails is named first; then the restart the others need is asked for.
TEST_F(Forms, FailedDevicesAreNamedBeforeTheRestartPrompt) {
  ui::TMainForm& form = Open();
  Scan();
  std::wstring hwid;
  for (const TDrvRec& d : ui::TMainFormProbe::DrvList(form))
    if (d.DeviceUID == RowUID(0)) hwid = d.RemHWID;
  ASSERT_FALSE(hwid.empty());
  SetEnvironmentVariableW(L"ZEL_STUB_EXIT", L"2147483648");
  SetEnvironmentVariableW(L"ZEL_STUB_EXIT_IF", (hwid + L"=3758096907").c_str());
  const struct {
    int Id;
    const wchar_t* Code;
  } languages[] = {{1, L"en"}, {18, L"ru"}, {17, L"ja"}};
  for (const auto& language : languages) {
    SCOPED_TRACE(Narrow(language.Code));
    lang::SetActiveLanguage(language.Id);
    ASSERT_EQ(test::ShownSubPage(form.Hwnd()), 3);
    std::wstring names;
    for (const TDrvRec& d : ui::TMainFormProbe::DrvList(form))
      if (!d.nDriverDate.empty() && !d.URL.empty() && !d.Hidden && d.RemHWID == hwid)
        names += (names.empty() ? L"" : L"\r\n") + d.DevName;
    test::DeleteTree(Machine().Vars.DrvSaveDir);
    gDialogs.Messages.clear();
    gDialogs.OnMessage = [&](HWND dialog) {
      if (gDialogs.Messages.size() == 1)
        Shot(dialog, L"install-some-failed-" + std::wstring(language.Code));
    };
    SendMessageW(test::Ctl(form.Hwnd(), ids::kUpdateAll), BM_CLICK, 0, 0);
    gDialogs.OnMessage = nullptr;
    ASSERT_EQ(gDialogs.Messages.size(), 2u);
    std::wstring failed = lang::Msg(L"strrsInstSomeFailed");
    failed.replace(failed.find(L"[DEVNAMES]"), 10, names);
    EXPECT_EQ(gDialogs.Messages[0], failed);
    EXPECT_EQ(gDialogs.Messages[1], lang::Msg(L"strrsNeedRebootDialog"));
    EXPECT_EQ(FWindowsRestarts, 0);
    EXPECT_TRUE(PumpUntil([&] { return !form.Busy(); }, 120000));
  }
  SetEnvironmentVariableW(L"ZEL_STUB_EXIT_IF", nullptr);
  lang::SetActiveLanguage(1);
}

// A package without a catalog is installed only when the user says so: the window asks, naming
// its devices; the default answer refuses it, and the end message then names the devices with
// the reason, in the user's language.
TEST_F(Forms, APackageWithoutACatalogIsInstalledOnlyWhenTheUserSaysSo) {
  ui::TMainForm& form = Open();
  Scan();
  std::wstring hwid;
  for (const TDrvRec& d : ui::TMainFormProbe::DrvList(form))
    if (d.DeviceUID == RowUID(0)) hwid = d.RemHWID;
  ASSERT_FALSE(hwid.empty());
  FVerify = [hwid](const TVerifyRequest& r) {
    TVerifyOutcome o;
    o.Verdict = r.HardwareId == hwid ? TVerifyVerdict::NotSigned : TVerifyVerdict::Verified;
    return o;
  };
  SetEnvironmentVariableW(L"ZEL_STUB_EXIT", L"0");
  const struct {
    int Id;
    const wchar_t* Code;
  } languages[] = {{1, L"en"}, {18, L"ru"}, {17, L"ja"}};
  for (const auto& language : languages) {
    SCOPED_TRACE(Narrow(language.Code));
    lang::SetActiveLanguage(language.Id);
    ASSERT_EQ(form.ShownSubPage(), 3);
    std::wstring names, refused;
    for (const TDrvRec& d : ui::TMainFormProbe::DrvList(form))
      if (!d.nDriverDate.empty() && !d.URL.empty() && !d.Hidden && d.RemHWID == hwid) {
        names += (names.empty() ? L"" : L"\r\n") + d.DevName;
        refused += (refused.empty() ? L"" : L"\r\n") + d.DevName + L" (" +
                   lang::Msg(L"strrsNotVerifiedNotSigned") + L")";
      }
    test::DeleteTree(Machine().Vars.DrvSaveDir);
    gDialogs.Messages.clear();
    gDialogs.AcceptPrompt = false;
    gDialogs.OnMessage = [&](HWND dialog) {
      Shot(dialog, std::wstring(gDialogs.Messages.size() == 1 ? L"install-unsigned-question-"
                                                              : L"install-not-verified-") +
                       language.Code);
    };
    SendMessageW(test::Ctl(form.Hwnd(), ids::kUpdateAll), BM_CLICK, 0, 0);
    gDialogs.OnMessage = nullptr;
    ASSERT_EQ(gDialogs.Messages.size(), 2u);
    std::wstring question = lang::Msg(L"strrsInstallUnsigned");
    question.replace(question.find(L"[DEVNAMES]"), 10, names);
    EXPECT_EQ(gDialogs.Messages[0], question);
    std::wstring failed = lang::Msg(L"strrsInstSomeFailed");
    failed.replace(failed.find(L"[DEVNAMES]"), 10, refused);
    EXPECT_EQ(gDialogs.Messages[1], failed);
    EXPECT_TRUE(PumpUntil([&] { return !form.Busy(); }, 120000));
  }
  lang::SetActiveLanguage(1);

  // Yes installs them with the others.
  ASSERT_EQ(form.ShownSubPage(), 3);
  test::DeleteTree(Machine().Vars.DrvSaveDir);
  gDialogs.Messages.clear();
  gDialogs.AcceptPrompt = true;
  SendMessageW(test::Ctl(form.Hwnd(), ids::kUpdateAll), BM_CLICK, 0, 0);
  ASSERT_EQ(gDialogs.Messages.size(), 2u);
  EXPECT_EQ(gDialogs.Messages[1], lang::Msg(L"strrsDrvInstallComplete"));
  gDialogs.AcceptPrompt = false;
  EXPECT_TRUE(PumpUntil([&] { return !form.Busy(); }, 120000));
}

TEST_F(Forms, CancelDuringDownloadAsksAndEndsSilentlyOnlyOnYes) {
  ui::TMainForm& form = Open();
  Scan();
  ui::TDrvInstallForm& inst = form.DrvInstallForm();
  struct {
    const char* Name;
    int Lang;
    const wchar_t* Code;
    bool Yes;
  } cases[] = {{"no", 1, L"en1", false}, {"yes", 18, L"ru18", true}, {"yes", 17, L"ja17", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SCOPED_TRACE(c.Lang);
    ASSERT_TRUE(lang::SetActiveLanguage(c.Lang));
    test::DeleteTree(Machine().Vars.DrvSaveDir);
    // The run waits in its download step, cancel enabled, until the question has been answered.
    FHold = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    gDialogs.Messages.clear();
    gDialogs.Questions = 0;
    gDialogs.ConfirmYes = c.Yes;
    bool clicked = false;
    std::wstring titleWhileCancelling;
    bool modalWhileCancelling = false;
    gDialogs.OnTick = [&] {
      if (!inst.DrvInstThreadWork) return;
      if (!clicked && inst.CancelEnabled() && !inst.ArchiveText().empty() &&
          inst.ArchiveText() != lang::Msg(L"strrsPreparing") && IsWindowVisible(inst.Hwnd())) {
        Shot(inst.Hwnd(), std::wstring(c.Code) + L"-install-download");
        clicked = true;
        PostMessageW(inst.CancelButton(), BM_CLICK, 0, 0);
        return;
      }
      if (inst.InstCancelled) {
        titleWhileCancelling = inst.TitleText();
        modalWhileCancelling = inst.InModal() && IsWindowVisible(inst.Hwnd());
      }
      if (gDialogs.Questions > 0) SetEvent(FHold);
    };
    form.DoInstallDriver(RowUID(0));
    gDialogs.OnTick = nullptr;
    CloseHandle(FHold);
    FHold = nullptr;
    EXPECT_TRUE(clicked);
    EXPECT_EQ(gDialogs.Questions, 1);
    EXPECT_EQ(inst.InstCancelled, c.Yes);
    if (c.Yes) {
      // The window stayed, saying it cancels, until the run had ended; then no message at all.
      EXPECT_TRUE(modalWhileCancelling);
      EXPECT_EQ(titleWhileCancelling, lang::Msg(L"strrsInstCancelling"));
      EXPECT_TRUE(gDialogs.Messages.empty());
      EXPECT_TRUE(inst.DeviceResults().empty());
    } else {
      ASSERT_EQ(gDialogs.Messages.size(), 1u);
      EXPECT_EQ(gDialogs.Messages[0], lang::Msg(L"strrsDrvInstallComplete"));
      EXPECT_EQ(inst.DeviceResults().size(), 1u);
    }
    EXPECT_TRUE(inst.NeedRescan);
    EXPECT_TRUE(PumpUntil([&] { return !form.Busy(); }, 120000));
    form.SetActivePage(1, 3, false);
  }
  lang::SetActiveLanguage(1);
}

TEST_F(Forms, CancelIsRefusedWhileHelpersRunAndWhenTheRunMovedOnDuringTheQuestion) {
  FPauseMs = 600;
  ui::TMainForm& form = Open();
  Scan();
  ui::TDrvInstallForm& inst = form.DrvInstallForm();
  // Pressing the close image and the button while the helper step runs does nothing.
  int presses = 0;
  gDialogs.ConfirmYes = true;
  gDialogs.OnTick = [&] {
    if (inst.DrvInstThreadWork && !inst.CancelEnabled() && presses < 3) {
      ++presses;
      SendMessageW(inst.CloseImage(), BM_CLICK, 0, 0);
      SendMessageW(inst.CancelButton(), BM_CLICK, 0, 0);
      SendMessageW(inst.Hwnd(), WM_CLOSE, 0, 0);
    }
  };
  form.DoInstallDriver(RowUID(0));
  gDialogs.OnTick = nullptr;
  EXPECT_GT(presses, 0);
  EXPECT_EQ(gDialogs.Questions, 0);
  EXPECT_FALSE(inst.InstCancelled);
  ASSERT_EQ(gDialogs.Messages.size(), 1u);
  EXPECT_EQ(gDialogs.Messages[0], lang::Msg(L"strrsDrvInstallComplete"));
  EXPECT_TRUE(PumpUntil([&] { return !form.Busy(); }, 120000));

  // The install step begins while the question is open: the yes that follows cancels nothing.
  form.SetActivePage(1, 3, false);
  test::DeleteTree(Machine().Vars.DrvSaveDir);
  FPauseMs = 0;
  FHold = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  gDialogs.Messages.clear();
  int asked = 0;
  inst.Confirm = [&](HWND, const std::wstring& text) {
    ++asked;
    EXPECT_EQ(text, lang::Msg(L"strrsAreSureCancellInstall"));
    inst.DisableCancel();
    SetEvent(FHold);
    return true;
  };
  bool pressed = false;
  gDialogs.OnTick = [&] {
    if (!pressed && inst.DrvInstThreadWork && inst.CancelEnabled()) {
      pressed = true;
      PostMessageW(inst.CancelButton(), BM_CLICK, 0, 0);
    }
  };
  form.DoInstallDriver(RowUID(0));
  gDialogs.OnTick = nullptr;
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(inst.InstCancelled);
  ASSERT_EQ(gDialogs.Messages.size(), 1u);
  EXPECT_EQ(gDialogs.Messages[0], lang::Msg(L"strrsDrvInstallComplete"));
}

TEST_F(Forms, ElevatedRestartScansAgainAndInstallsTheRecordedDevice) {
  TSettings& settings = Machine().Settings;
  const TSettingsStore store = TSettingsStore::Of(settings);
  std::vector<std::wstring> restarts, questions;
  bool answer = false;
  FElevation.VistaOrLater = [] { return true; };
  FElevation.Elevated = [] { return false; };
  FElevation.Ask = [&](HWND, const std::wstring& q) {
    questions.push_back(q);
    return answer;
  };
  FElevation.Restart = [&](const std::wstring& params) {
    restarts.push_back(params);
    return true;
  };
  ui::TMainForm& form = Open();
  Scan();
  // A device that is not the first offer, so "all" would show.
  const std::wstring uid = RowUID(1);
  const std::wstring saved = Machine().Vars.PTmpDir + L"\\devlist.xml";
  DeleteFileW(saved.c_str());

  // No: nothing is saved, scheduled or restarted.
  form.DoInstallDriver(uid);
  EXPECT_EQ(questions, std::vector<std::wstring>{lang::Msg(L"strrsNeedAdminPriv")});
  EXPECT_TRUE(restarts.empty());
  EXPECT_FALSE(test::FileExists(saved));
  // The backup button asks the same and restarts with "/ab".
  answer = true;
  form.BackupButtonClick();
  ASSERT_EQ(restarts.size(), 1u);
  EXPECT_EQ(restarts[0], L"/ab");
  // Yes: the list and the device are saved, then the elevated start.
  ui::TMainForm& asking = Open();
  Scan();
  asking.DoInstallDriver(uid);
  ASSERT_EQ(restarts.size(), 2u);
  // The hand-over names this process, so only it is waited for and ended.
  EXPECT_EQ(restarts[1], L"/lr /ai /waitpar " + TSingleRun::ParentSwitch());
  EXPECT_TRUE(test::FileExists(saved));
  EXPECT_EQ(store.ReadFlagStr(L"sched_drvinstid"), uid);
  EXPECT_EQ(store.ReadFlagStr(L"sched_drvinstacct"), kAccount);

  // What the user's own processes can leave for the elevated instance: markers that send the
  // scan to the test installation, and a proxy entry no settings page would store.
  store.WriteFlag(L"devhost", 1);
  store.WriteFlag(L"betadb", 1);
  settings.ScanAPIHostDev = L"http://127.0.0.1:9";
  settings.UseProxy = true;
  settings.ProxyHost = L"127.0.0.1";
  settings.ProxyPort = L"80;9";

  // The elevated instance scans afresh, then installs the recorded device alone.
  FElevation.Elevated = [] { return true; };
  FElevation.ElevatedToken = [] { return true; };
  const size_t logBefore = AccessLog().size();
  const std::wstring autorunCopy = Machine().Vars.PTmpDir + L"\\devlist_autorun.xml";
  DeleteFileW(autorunCopy.c_str());
  TStartSwitches sw;
  sw.Lr = sw.Ai = true;
  ui::TMainForm& again = Open(sw);
  EXPECT_TRUE(PumpUntil([&] { return !again.Busy(); }, 120000));
  Pump(100);
  // Nothing is written by name into the user's folder, where a link could lead the write.
  EXPECT_FALSE(test::FileExists(autorunCopy));
  const std::string asked = AccessLog().substr(logBefore);
  EXPECT_NE(asked.find("POST"), std::string::npos) << "no scan of its own:\n" << asked;
  EXPECT_EQ(test::ShownSubPage(again.Hwnd()), 3);
  EXPECT_EQ(test::ShownText(again.Hwnd(), ids::kResultsNote), L"");
  gDialogs.Messages.clear();
  ASSERT_TRUE(KillTimer(again.Hwnd(), ui::kAutoDrvInstallTimer));
  SendMessageW(again.Hwnd(), WM_TIMER, ui::kAutoDrvInstallTimer, 0);
  ASSERT_EQ(again.DrvInstallForm().DeviceResults().size(), 1u);
  EXPECT_EQ(again.DrvInstallForm().DeviceResults()[0].substr(0, uid.size() + 1), uid + L"=");
  ASSERT_EQ(gDialogs.Messages.size(), 1u);
  EXPECT_EQ(gDialogs.Messages[0], lang::Msg(L"strrsDrvInstallComplete"));
  // Read once: a second start with the same switches installs nothing.
  EXPECT_EQ(store.ReadFlagStr(L"sched_drvinstacct"), L"");
  EXPECT_TRUE(PumpUntil([&] { return !again.Busy(); }, 120000));
  DeleteFileW(saved.c_str());
}

TEST_F(Forms, ElevatedHandOverInstallsOnlyNamedDevicesFromItsOwnScan) {
  FElevation.VistaOrLater = [] { return true; };
  FElevation.Elevated = [] { return false; };
  FElevation.Ask = [](HWND, const std::wstring&) { return true; };
  FElevation.Restart = [](const std::wstring&) { return true; };
  ui::TMainForm& form = Open();
  Scan();
  std::vector<TDrvRec> fresh;
  for (const TDrvRec& d : ui::TMainFormProbe::DrvList(form))
    if (!d.nDriverDate.empty() && !d.Hidden) fresh.push_back(d);
  ASSERT_GE(fresh.size(), 3u) << "the fixture machine has three offers or more";
  form.DoInstallDriver(L"");
  const std::wstring saved = Machine().Vars.PTmpDir + L"\\devlist.xml";
  ASSERT_TRUE(test::FileExists(saved));

  // Between the hand-over and the elevated start the user's processes rewrite the list: the
  // first offer points elsewhere, the second device is no longer named, a device is added.
  const std::wstring planted = test::ServiceUrl() + L"/files/planted.zip";
  TDrvList edited;
  for (TDrvRec d : LoadSavedDrvRecs(saved)) {
    if (d.DeviceUID == fresh[0].DeviceUID) {
      d.URL = planted;
      d.RemFnHash = std::wstring(32, L'0');
      d.RemFnSize = L"123";
      d.RemHWID = d.HardwareID = L"PCI\\VEN_DEAD&DEV_BEEF";
      d.RemInfPath = L"..\\..\\planted.inf";
    }
    if (d.DeviceUID == fresh[1].DeviceUID) d.nDriverDate.clear();
    edited.Add(d);
  }
  TDrvRec extra = fresh[0];
  extra.DeviceUID = L"PCI\\VEN_DEAD&DEV_BEEF\\PLANTED";
  extra.DevName = L"Planted device";
  extra.URL = planted;
  edited.Add(extra);
  SaveDevListXML(edited, false, saved);

  FElevation.Elevated = [] { return true; };
  FElevation.ElevatedToken = [] { return true; };
  const size_t logBefore = AccessLog().size();
  TStartSwitches sw;
  sw.Lr = sw.Ai = true;
  ui::TMainForm& again = Open(sw);
  EXPECT_TRUE(PumpUntil([&] { return !again.Busy(); }, 120000));
  Pump(100);
  ASSERT_EQ(test::ShownSubPage(again.Hwnd()), 3);
  gDialogs.Messages.clear();
  ASSERT_TRUE(KillTimer(again.Hwnd(), ui::kAutoDrvInstallTimer));
  SendMessageW(again.Hwnd(), WM_TIMER, ui::kAutoDrvInstallTimer, 0);

  std::vector<std::wstring> installed, expected;
  for (const std::wstring& r : again.DrvInstallForm().DeviceResults()) installed.push_back(r.substr(0, r.find(L'=')));
  for (size_t i = 0; i < fresh.size(); ++i)
    if (i != 1) expected.push_back(fresh[i].DeviceUID);
  std::sort(installed.begin(), installed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(installed, expected);
  // Done, then the named device the scan did not offer.
  ASSERT_EQ(gDialogs.Messages.size(), 2u);
  EXPECT_EQ(gDialogs.Messages[0], lang::Msg(L"strrsDrvInstallComplete"));
  std::wstring gone = lang::Msg(L"strrsOfferGone");
  gone.replace(gone.find(L"[DEVNAMES]"), 10, extra.DeviceUID);
  EXPECT_EQ(gDialogs.Messages[1], gone);
  // Every archive came from the addresses of the fresh scan, none from the edited list.
  const std::string asked = AccessLog().substr(logBefore);
  EXPECT_EQ(asked.find("planted"), std::string::npos) << asked;
  for (size_t i = 0; i < fresh.size(); ++i) {
    if (i == 1) continue;
    const std::wstring& url = fresh[i].URL;
    const std::string path = Narrow(url.substr(url.find(L"/files/")));
    EXPECT_NE(asked.find(path), std::string::npos) << path;
  }
  EXPECT_TRUE(PumpUntil([&] { return !again.Busy(); }, 120000));
  DeleteFileW(saved.c_str());
}

TEST_F(Forms, ElevatedRestartUnderAnotherAccountSaysSoPlainly) {
  const TSettingsStore store = TSettingsStore::Of(Machine().Settings);
  // A list to reload, as the other account's start would not have: the markers decide here.
  Open();
  Scan();
  const std::wstring saved = Machine().Vars.PTmpDir + L"\\devlist.xml";
  SaveDevListXML(ui::TMainFormProbe::DrvList(*FForm), false, saved);
  FElevation.ElevatedToken = [] { return true; };
  const std::wstring missing = L"PCI\\VEN_FFFF&DEV_0000\\NOT-HERE";
  struct {
    const char* Name;
    const wchar_t* Account;  // null: no marker in this account
    const wchar_t* Device;
    int Language;
    const wchar_t* Shot;  // the account is this one: the elevated scan runs, and then decides
  } cases[] = {
      {"no marker in this account", nullptr, L"", 1, nullptr},
      {"written by another account", L"S-1-5-21-someone-else", L"", 1, nullptr},
      {"a device the fresh scan lacks", kAccount, missing.c_str(), 1, L"offer-gone-en"},
      {"the same in Russian", kAccount, missing.c_str(), 18, L"offer-gone-ru"},
      {"the same in Japanese", kAccount, missing.c_str(), 17, L"offer-gone-ja"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    lang::SetActiveLanguage(c.Language);
    store.DeleteFlag(L"sched_drvinstid");
    store.DeleteFlag(L"sched_drvinstacct");
    if (c.Account) {
      store.WriteFlagStr(L"sched_drvinstid", c.Device);
      store.WriteFlagStr(L"sched_drvinstacct", c.Account);
    }
    gDialogs.Messages.clear();
    gDialogs.OnMessage = [&](HWND dialog) {
      if (c.Shot) Shot(dialog, c.Shot);
    };
    TStartSwitches sw;
    sw.Lr = sw.Ai = true;
    ui::TMainForm& form = Open(sw);
    EXPECT_TRUE(PumpUntil([&] { return !form.Busy(); }, 120000));
    Pump(300);
    gDialogs.OnMessage = nullptr;
    EXPECT_FALSE(KillTimer(form.Hwnd(), ui::kAutoDrvInstallTimer));
    if (c.Shot) {
      std::wstring gone = lang::Msg(L"strrsOfferGone");
      gone.replace(gone.find(L"[DEVNAMES]"), 10, missing);
      EXPECT_EQ(gDialogs.Messages, std::vector<std::wstring>{gone});
      EXPECT_TRUE(form.DrvInstallForm().DeviceResults().empty());
    } else {
      EXPECT_EQ(test::ShownSubPage(form.Hwnd()), 3);
      EXPECT_EQ(test::ShownText(form.Hwnd(), ids::kResultsNote), lang::Msg(L"strrsElevatedOtherAccount"));
    }
  }
  lang::SetActiveLanguage(1);
  DeleteFileW(saved.c_str());
}

TEST_F(Forms, BackupIntoAChosenFolderStopsAndRefusesAFolderThatCannotBeMade) {
  // Started with "/ab" (after an elevated restart): the backup page, and the chooser at once.
  TStartSwitches sw;
  sw.Ab = true;
  ui::TMainForm& form = Open(sw);
  EXPECT_EQ(test::ShownPage(form.Hwnd()), 3);
  ui::TDrvBkpForm& bkp = form.DrvBkpForm();
  const std::wstring root = Machine().Vars.PTmpDir + L"\\bkptest";
  test::DeleteTree(root);
  std::wstring chosen;
  std::wstring askedTitle;
  bkp.ChooseFolder = [&](HWND, const std::wstring& title) {
    askedTitle = title;
    return chosen;
  };

  // The chooser cancelled: no window, no worker.
  chosen = L"";
  ASSERT_TRUE(KillTimer(form.Hwnd(), ui::kAutoBackupTimer));
  SendMessageW(form.Hwnd(), WM_TIMER, ui::kAutoBackupTimer, 0);
  EXPECT_EQ(askedTitle, lang::Text(L"TDrvBkpForm", L"FolderDialog.Title"));
  EXPECT_EQ(bkp.LastOutcome(), TBackupOutcome::NotRun);
  EXPECT_TRUE(gDialogs.Messages.empty());

  // A folder below a file cannot be made: the message names it.
  const std::wstring file = root + L"-file";
  test::WriteFileBytes(file, "x");
  chosen = file + L"\\drivers";
  form.BackupButtonClick();
  EXPECT_EQ(bkp.LastOutcome(), TBackupOutcome::NotRun);
  ASSERT_EQ(gDialogs.Messages.size(), 1u);
  EXPECT_NE(gDialogs.Messages[0].find(chosen), std::wstring::npos);
  DeleteFileW(file.c_str());

  // A whole run into new nested folders, then stopped ones in three languages (screenshots).
  gDialogs.Messages.clear();
  chosen = root + L"\\full\\nested";
  form.BackupButtonClick();
  EXPECT_EQ(bkp.LastOutcome(), TBackupOutcome::Completed);
  ASSERT_EQ(gDialogs.Messages.size(), 1u);
  EXPECT_EQ(gDialogs.Messages[0], lang::Msg(L"strrsBackupComplete") + L"\r\n" + chosen + L"\r\n" +
                                      lang::Msg(L"strrsDownFileComplete3"));
  EXPECT_EQ(GetFileAttributesW(chosen.c_str()) & FILE_ATTRIBUTE_DIRECTORY, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  struct {
    int Lang;
    const wchar_t* Code;
  } languages[] = {{1, L"en1"}, {18, L"ru18"}, {17, L"ja17"}};
  for (const auto& l : languages) {
    SCOPED_TRACE(l.Lang);
    ASSERT_TRUE(lang::SetActiveLanguage(l.Lang));
    gDialogs.Messages.clear();
    chosen = root + L"\\stopped" + std::to_wstring(l.Lang);
    bool stopped = false;
    gDialogs.OnTick = [&] {
      if (stopped || !bkp.BkpThreadWork || bkp.DownProg().Value() < 2) return;
      Shot(bkp.Hwnd(), std::wstring(l.Code) + L"-backup");
      stopped = true;
      SendMessageW(bkp.CloseImage(), BM_CLICK, 0, 0);
      EXPECT_FALSE(bkp.StopEnabled());
      EXPECT_TRUE(IsWindowVisible(bkp.Hwnd()));
    };
    // The worker hands each device's progress over by a sent message, which goes before any
    // timer: on a quiet machine a whole run can finish between two ticks. The step is also
    // taken after every sent message, so the stop lands at the second device without fail.
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROCRET, AfterSentMessage, nullptr,
                                   GetCurrentThreadId());
    form.BackupButtonClick();
    UnhookWindowsHookEx(hook);
    gDialogs.OnTick = nullptr;
    ASSERT_TRUE(stopped);
    EXPECT_EQ(bkp.LastOutcome(), TBackupOutcome::Stopped);
    ASSERT_EQ(gDialogs.Messages.size(), 1u);
    EXPECT_EQ(gDialogs.Messages[0], lang::Msg(L"strrsBackupStopped") + L"\r\n" + chosen);
  }
  lang::SetActiveLanguage(1);
  EXPECT_FALSE(form.Busy());
  test::DeleteTree(root);
}

}  // namespace
}  // namespace zel
