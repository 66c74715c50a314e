// The machine facts of the start on a thread of their own: the splash window is up while they
// are still being gathered, and the overview then shows the same facts as a start that gathered
// them first.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "devices/FactsJob.h"
#include "tests/mainwin/MainProbe.h"
#include "tests/gallery/Shot.h"
#include "tests/mainwin/MainMachine.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/InfoForm.h"
#include "ui/lang/Lang.h"
#include "ui/main/MainForm.h"

namespace zel {
namespace {

using test::Machine;
using test::Pump;
using test::PumpUntil;

bool SplashShown() {
  HWND w = nullptr;
  while ((w = FindWindowExW(nullptr, w, L"TSplashForm", nullptr)) != nullptr) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == GetCurrentProcessId() && IsWindowVisible(w)) return true;
  }
  return false;
}

BOOL CALLBACK AddVisibleText(HWND w, LPARAM texts) {
  wchar_t text[256] = L"";
  if (IsWindowVisible(w) && GetWindowTextW(w, text, 256) > 0)
    reinterpret_cast<std::set<std::wstring>*>(texts)->insert(text);
  return TRUE;
}

std::set<std::wstring> VisibleTexts(HWND top) {
  std::set<std::wstring> texts;
  EnumChildWindows(top, AddVisibleText, reinterpret_cast<LPARAM>(&texts));
  return texts;
}

std::wstring Shown(const std::wstring& fact) { return fact.empty() ? L"-" : fact; }

// In three languages, with a screenshot of each splash window as the start left it.
TEST(StartFacts, TheSplashIsUpWhileTheFactsAreGatheredAndTheOverviewShowsTheSameFacts) {
  test::TMachine& m = Machine();  // its facts were gathered before any window, as a reference
  m.Settings.CloseToTray = true;
  const std::wstring shots = test::EnvPath(L"ZEL_SCREENSHOTS");
  ASSERT_FALSE(shots.empty());
  CreateDirectoryW(shots.c_str(), nullptr);
  for (int language : {1, 18, 17}) {
    SCOPED_TRACE(language);
    lang::SetActiveLanguage(language);
    bool blockedUnderSplash = false;
    // A facts query slower than any window: it holds until the splash is visible (30 s at
    // most), then asks the machine for real.
    TFactsJob facts(m.Vars.SysDir, [&](TSysInfo& info) {
      const DWORD start = GetTickCount();
      while (!(blockedUnderSplash = SplashShown()) && GetTickCount() - start < 30000) Sleep(10);
      GetSysInfo(info, m.Vars.SysDir);
    });
    facts.Start();
    TSysInfo info;
    GetWindowsVersion(info.WindowsTypeEx);

    ui::TMainEnv env;
    env.Vars = &m.Vars;
    env.Settings = &m.Settings;
    env.Info = &info;
    env.Facts = &facts;
    env.Elevation.AccountId = [] { return std::wstring(L"S-1-5-21-zel-test"); };
    auto form = std::make_unique<ui::TMainForm>(env);
    form->Start();
    EXPECT_TRUE(blockedUnderSplash) << "the facts were complete before the splash window showed";
    // The start returns with the facts in, the edition included.
    EXPECT_EQ(info.CompManuf, m.Info.CompManuf);
    EXPECT_EQ(info.WindowsTypeEx.FullName, m.Info.WindowsTypeEx.FullName);
    HWND splash = FindWindowW(L"TSplashForm", nullptr);
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(test::SavePng(test::CaptureWindow(splash),
                              shots + L"\\splash-" + lang::ActiveLanguageCode() + L".png"));

    ASSERT_TRUE(PumpUntil([&] { return ui::TMainFormProbe::CountDone(*form); }));
    Pump(100);
    ASSERT_EQ(form->ShownPage(), 1);
    ASSERT_EQ(form->ShownSubPage(), 1);
    const std::set<std::wstring> texts = VisibleTexts(form->Hwnd());
    for (const std::wstring& fact : {m.Info.CompManuf, m.Info.CompModel, m.Info.CPUName, m.Info.MBProdName,
                                     m.Info.PhysMem, m.Info.WindowsTypeEx.FullName})
      EXPECT_EQ(texts.count(Shown(fact)), 1u) << "not on the overview: " << std::string(fact.begin(), fact.end());
    form.reset();
    ui::DestroyDialogs();
  }
  lang::SetActiveLanguage(1);
}

// A query that raises leaves the facts it filled and the start goes on; a job never started is
// run by the first who takes its facts.
TEST(StartFacts, TakingTheFactsNeverRaisesAndRunsAJobNotYetStarted) {
  TFactsJob raising(L"C:\\windows\\system32", [](TSysInfo& info) {
    info.CompManuf = L"Maker";
    throw std::runtime_error("WMI gone");
  });
  raising.Start();
  TSysInfo a;
  a.CPUName = L"left from before";
  raising.TakeInto(a);
  EXPECT_EQ(a.CompManuf, L"Maker");
  EXPECT_EQ(a.CPUName, L"");

  int runs = 0;
  TFactsJob lazy(L"C:\\windows\\system32", [&](TSysInfo& info) {
    ++runs;
    info.CPUName = L"CPU";
  });
  TSysInfo b;
  lazy.TakeInto(b);
  lazy.TakeInto(b);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(b.CPUName, L"CPU");
}

}  // namespace
}  // namespace zel
