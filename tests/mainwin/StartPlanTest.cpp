// The first page and the schedules the switches ask for.
#include "ui/main/StartPlan.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

TEST(StartPlan, SwitchesDecideFirstPageAndTimers) {
  struct Case {
    const char* name;
    std::vector<std::wstring> args;
    bool countOk;
    int page, subPage;
    bool show, scanTimer, installTimer, backupTimer, merge;
  } cases[] = {
      {"plain start", {L"z.exe"}, true, 1, 1, true, false, false, false, false},
      {"hidden, either prefix and any case", {L"z.exe", L"-OT"}, true, 1, 1, false, false, false, false, false},
      {"as alone scans at once", {L"z.exe", L"/as"}, true, 1, 2, true, false, false, false, false},
      {"ot with as scans later, unseen", {L"z.exe", L"/ot", L"/as", L"/ss"}, true, 1, 1, false, true, false, false,
       false},
      {"lr opens the saved results", {L"z.exe", L"/lr"}, true, 1, 3, true, false, false, false, true},
      {"lr with ai arms the install", {L"z.exe", L"/lr", L"/ai", L"/waitpar"}, true, 1, 3, true, false, true, false,
       true},
      {"lr ai beats as", {L"z.exe", L"/as", L"/lr", L"/ai"}, true, 1, 3, true, false, true, false, true},
      {"ai without lr does nothing", {L"z.exe", L"/ai"}, true, 1, 1, true, false, false, false, false},
      {"ab beats as", {L"z.exe", L"/ab", L"/as"}, true, 3, 2, true, false, false, true, false},
      {"not a switch without prefix", {L"z.exe", L"as", L"lr"}, true, 1, 1, true, false, false, false, false},
      // A count that raised still shows the overview; nothing else is armed.
      {"failed count", {L"z.exe", L"/lr", L"/ai", L"/ab"}, false, 1, 1, true, false, false, false, false},
      {"failed count, hidden", {L"z.exe", L"/ot", L"/as"}, false, 1, 1, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStartPlan p = DecideStartPlan(ReadStartSwitches(c.args), c.countOk);
    EXPECT_EQ(p.Page, c.page);
    EXPECT_EQ(p.SubPage, c.subPage);
    EXPECT_EQ(p.ShowWindow, c.show);
    EXPECT_EQ(p.AutoScanTimer, c.scanTimer);
    EXPECT_EQ(p.AutoInstallTimer, c.installTimer);
    EXPECT_EQ(p.AutoBackupTimer, c.backupTimer);
    EXPECT_EQ(p.MergeSavedList, c.merge);
  }
}

TEST(StartPlan, ServiceSwitchIsNotTakenByTheElevatedInstallAndBackupStarts) {
  const std::wstring url = L"http://127.0.0.1:8080";
  struct {
    const char* Name;
    std::vector<std::wstring> Args;
    bool Elevated;
    std::wstring Service;
  } cases[] = {
      {"a plain start takes it", {L"z.exe", L"/service", url}, false, url},
      {"either prefix, any case", {L"z.exe", L"-SERVICE", url, L"/as"}, false, url},
      {"an elevated plain start takes it", {L"z.exe", L"/service", url}, true, url},
      {"an unelevated lr ai takes it", {L"z.exe", L"/lr", L"/ai", L"/service", url}, false, url},
      {"the elevated install start ignores it", {L"z.exe", L"/lr", L"/ai", L"/waitpar", L"/service", url}, true, L""},
      {"the elevated backup start ignores it", {L"z.exe", L"/service", url, L"/ab"}, true, L""},
      {"no address after it", {L"z.exe", L"/service"}, false, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ServiceSwitch(c.Args, ReadStartSwitches(c.Args), c.Elevated), c.Service);
  }
}

}  // namespace
}  // namespace zel
