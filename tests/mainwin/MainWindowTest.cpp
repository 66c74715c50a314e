// The main window in this process, driven by window messages as a person would drive it: the
// fixture machine, the reference service, screenshots of the scan pages in three languages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/text/Convert.h"
#include "core/CommandLine.h"
#include "core/DebugLog.h"
#include "core/Settings.h"
#include "core/win/LiveCount.h"
#include "core/Startup.h"
#include "core/worker/Worker.h"
#include "devices/DeviceModules.h"
#include "service/DevListFile.h"
#include "tests/mainwin/MainProbe.h"
#include "tests/gallery/Shot.h"
#include "tests/mainwin/MainFind.h"
#include "tests/mainwin/MainMachine.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/InfoForm.h"
#include "ui/lang/Lang.h"
#include "scan/HiddenOffers.h"
#include "ui/main/MainForm.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/Picture.h"
#include "ui/widgets/Window.h"

namespace zel {
namespace {

namespace ids = ui::ids;
using test::Machine;
using test::TMachine;
using test::Pump;
using test::PumpUntil;
using test::ServiceUrl;


// A message dialog nobody expects would wait for a person for ever: note its text and cancel it.
std::wstring gUnexpected;
bool gExpectDialogs = false;
void CALLBACK CancelUnexpectedDialogs(HWND, UINT, UINT_PTR, DWORD) {
  if (gExpectDialogs) return;
  ui::TInfoForm& dialog = ui::InfoForm();
  if (!dialog.InModal() || !IsWindowVisible(dialog.Hwnd())) return;
  gUnexpected += dialog.Message().Text() + L"\n";
  PostMessageW(dialog.BtnCancel().Hwnd(), BM_CLICK, 0, 0);
  PostMessageW(dialog.BtnOK().Hwnd(), BM_CLICK, 0, 0);
}

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    TMachine& m = Machine();
    FState = test::EnvPath(L"ZEL_REFSERVICE_STATE");
    ASSERT_FALSE(FState.empty());
    Faults("");
    m.Settings.ScanAPIHost = ServiceUrl();
    m.Settings.CloseToTray = true;
    m.Settings.LastScanDatei = 0;
    m.Settings.odDrivers = 0;
    lang::SetActiveLanguage(1);
    gUnexpected.clear();
    gExpectDialogs = false;
    FWatchdog = SetTimer(nullptr, 0, 200, CancelUnexpectedDialogs);
  }
  void TearDown() override {
    KillTimer(nullptr, FWatchdog);
    EXPECT_EQ(std::string(gUnexpected.begin(), gUnexpected.end()), "") << "unexpected message dialogs";
    Faults("");
    FForm.reset();
    ui::DestroyDialogs();
  }
  void Faults(const std::string& text) { test::WriteFileBytes(FState + L"\\faults", text); }

  // The window as the program's start builds it, before the device count.
  ui::TMainForm& Create(const TStartSwitches& switches = TStartSwitches()) {
    TMachine& m = Machine();
    ui::TMainEnv env;
    env.Vars = &m.Vars;
    env.Settings = &m.Settings;
    env.Info = &m.Info;
    env.Switches = switches;
    env.Elevation.AccountId = [] { return std::wstring(L"S-1-5-21-zel-test"); };
    // Wine reports every user as an administrator: a test that cares says which it is.
    if (FElevated) {
      env.Elevation.Elevated = [e = *FElevated] { return e; };
      env.Elevation.ElevatedToken = [e = *FElevated] { return e; };
    }
    FForm.reset();
    FForm = std::make_unique<ui::TMainForm>(env);
    EXPECT_TRUE(FForm->Alive());
    return *FForm;
  }

  ui::TMainForm& Open(const TStartSwitches& switches = TStartSwitches()) {
    Create(switches);
    FForm->Start();
    EXPECT_TRUE(PumpUntil([&] { return ui::TMainFormProbe::CountDone(*FForm); }));
    Pump(100);
    return *FForm;
  }

  // Clicks the scan button and waits for the scan to end; the scanning page is saved as shot
  // once its class grid has rows.
  void Scan(const std::wstring& scanningShot = L"") {
    SendMessageW(test::Ctl(FForm->Hwnd(), ids::kScanNow), BM_CLICK, 0, 0);
    EXPECT_EQ(test::ShownSubPage(FForm->Hwnd()), 2);
    EXPECT_TRUE(FForm->Busy());
    if (!scanningShot.empty()) {
      EXPECT_TRUE(PumpUntil([&] { return test::GridRows(test::Ctl(FForm->Hwnd(), ids::kClassGrid)) >= 6 || !FForm->Busy(); }));
      Pump(150);
      Shot(scanningShot);
    }
    EXPECT_TRUE(PumpUntil([&] { return !FForm->Busy(); }, 120000));
    Pump(150);
  }

  void Shot(const std::wstring& name) {
    const std::wstring dir = test::EnvPath(L"ZEL_SCREENSHOTS");
    ASSERT_FALSE(dir.empty());
    CreateDirectoryW(dir.c_str(), nullptr);
    RedrawWindow(FForm->Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump(100);
    test::TImage image = test::CaptureWindow(FForm->Hwnd());
    ASSERT_EQ(image.Width, 750);
    // Not blank: no colour covers nearly everything, and there is real variety.
    std::map<DWORD, size_t> counts;
    for (DWORD p : image.Pixels) ++counts[p];
    size_t most = 0;
    for (auto& c : counts) most = std::max(most, c.second);
    EXPECT_LT(static_cast<double>(most) / image.Pixels.size(), 0.9) << std::string(name.begin(), name.end());
    EXPECT_GT(counts.size(), 30u) << std::string(name.begin(), name.end());
    EXPECT_TRUE(test::SavePng(image, dir + L"\\mainwin-" + name + L".png"));
  }

  std::unique_ptr<ui::TMainForm> FForm;
  std::optional<bool> FElevated;
  std::wstring FState;
  UINT_PTR FWatchdog = 0;
};

// The offers in the order the results page must list them.
std::vector<std::wstring> OffersInShowOrder(const TDrvList& list) {
  std::vector<const TDrvRec*> offers;
  for (const TDrvRec& d : list)
    if (!d.nDriverDate.empty()) offers.push_back(&d);
  std::stable_sort(offers.begin(), offers.end(), [](const TDrvRec* a, const TDrvRec* b) {
    return OrderKey(a->RemShowOrder) > OrderKey(b->RemShowOrder);
  });
  std::vector<std::wstring> names;
  for (const TDrvRec* d : offers) names.push_back(d->DevName);
  return names;
}

TEST_F(MainWindow, ScanFromTheButtonListsTheOffersInShowOrderInThreeLanguages) {
  ui::TMainForm& form = Open();
  EXPECT_TRUE(IsWindowVisible(form.Hwnd()));
  EXPECT_EQ(test::ShownPage(form.Hwnd()), 1);
  EXPECT_EQ(test::ShownSubPage(form.Hwnd()), 1);
  EXPECT_TRUE(ui::TMainFormProbe::TrayIconAdded(form));
  EXPECT_GT(ui::TMainFormProbe::DrvList(form).Count(), 100);
  struct {
    int Id;
    const wchar_t* Code;
  } languages[] = {{1, L"en1"}, {18, L"ru18"}, {17, L"ja17"}};
  for (const auto& language : languages) {
    SCOPED_TRACE(language.Id);
    ASSERT_TRUE(lang::SetActiveLanguage(language.Id));
    form.SetActivePage(1, 1, true);
    Pump(100);
    Shot(std::wstring(language.Code) + L"-overview");
    Scan(std::wstring(language.Code) + L"-scanning");
    EXPECT_GT(test::GridRows(test::Ctl(form.Hwnd(), ids::kClassGrid)), 5);
    ASSERT_EQ(test::ShownSubPage(form.Hwnd()), 3);
    EXPECT_GT(Machine().Settings.LastScanDatei, 0);
    std::vector<std::wstring> expected = OffersInShowOrder(ui::TMainFormProbe::DrvList(form));
    ASSERT_FALSE(expected.empty());
    std::string hidden;
    for (const TDrvRec& d : ui::TMainFormProbe::DrvList(form))
      if (d.Hidden) hidden += WideToUtf8(d.DeviceUID + L" (" + d.DevName + L") ");
    ASSERT_EQ(test::GridRows(test::Ctl(form.Hwnd(), ids::kDriverGrid)), static_cast<int>(expected.size()))
        << "offers marked hidden: " << hidden;
    for (int r = 0; r < test::GridRows(test::Ctl(form.Hwnd(), ids::kDriverGrid)); ++r) {
      EXPECT_EQ(test::GridRowName(test::Ctl(form.Hwnd(), ids::kDriverGrid), r), expected[static_cast<size_t>(r)]) << "row " << r;
      // Each row reads as its own device, with its class and both versions.
      const std::vector<std::wstring> lines = test::GridRowLines(test::Ctl(form.Hwnd(), ids::kDriverGrid), r);
      ASSERT_EQ(lines.size(), 5u) << "row " << r;
      EXPECT_NE(lines[1].find(lang::Msg(L"strrsCategory")), std::wstring::npos) << "row " << r;
      EXPECT_NE(lines[2].find(lang::Msg(L"strrsUpdateToVersion")), std::wstring::npos) << "row " << r;
    }
    Shot(std::wstring(language.Code) + L"-results");
  }
}

// The ids of the program's own table; system controls number their inner parts above it.
BOOL CALLBACK CountControlId(HWND w, LPARAM seen) {
  const int id = GetDlgCtrlID(w);
  if (id >= 100 && id < 1000) ++(*reinterpret_cast<std::map<int, int>*>(seen))[id];
  return TRUE;
}

// Tests and assistive tools find a control by its id from the top-level window: each id names
// exactly one window, and that window is the control a user works (the typing goes to the inner
// system control of a framed one).
TEST_F(MainWindow, EachControlIdNamesOneWindowOfTheRightKind) {
  ui::TMainForm& form = Open();
  // A page's controls are there once it has been shown: the user goes through every page.
  const int pages[][2] = {{1, 2}, {1, 3}, {2, 1}, {3, 1}, {4, 1}, {5, 1}};
  for (const auto& p : pages) form.SetActivePage(p[0], p[1], true);
  Pump(100);
  std::map<int, int> seen;
  EnumChildWindows(form.Hwnd(), CountControlId, reinterpret_cast<LPARAM>(&seen));
  for (const auto& [id, count] : seen) EXPECT_EQ(count, 1) << "id " << id;
  const struct {
    int Id;
    const wchar_t* Class;
  } expected[] = {{ids::kClose, L"ZelButton"},           {ids::kSettingsLink, L"ZelLabel"},
                  {ids::kOverviewPage, L"ZelPanel"},     {ids::kScanNow, L"ZelButton"},
                  {ids::kClassGrid, L"ZelGrid"},         {ids::kDriverGrid, L"ZelGrid"},
                  {ids::kUpdateAll, L"ZelButton"},       {ids::kRequestField + 0, L"ComboBox"},
                  {ids::kRequestField + 4, L"Edit"},     {ids::kDeviceTree, L"SysTreeView32"},
                  {ids::kDriverDetail + 3, L"ZelLabel"}, {ids::kToolButton + 1, L"ZelButton"},
                  {ids::kSettingsCheck + 2, L"ZelPicture"}, {ids::kProxyField + 3, L"Edit"},
                  {ids::kHiddenList, L"ListBox"},        {ids::kShowAgain, L"ZelButton"}};
  for (const auto& e : expected) {
    HWND w = test::Ctl(form.Hwnd(), e.Id);
    ASSERT_NE(w, nullptr) << "id " << e.Id;
    EXPECT_EQ(test::ClassOf(w), e.Class) << "id " << e.Id;
  }
}

// The scanning page only shows a scan that runs: showing it starts none, a scan start shows it.
TEST_F(MainWindow, ShowingTheScanningPageStartsNoScanAndAStartOverAScanIsRefused) {
  ui::TMainForm& form = Open();
  form.SetActivePage(1, 2, true);
  EXPECT_EQ(test::ShownSubPage(form.Hwnd()), 2);
  Pump(300);
  EXPECT_FALSE(form.Busy());
  form.SetActivePage(1, 1, true);
  EXPECT_TRUE(form.ScanNow());
  EXPECT_EQ(test::ShownSubPage(form.Hwnd()), 2);
  EXPECT_TRUE(form.Busy());
  EXPECT_FALSE(form.ScanNow());
  EXPECT_TRUE(PumpUntil([&] { return !form.Busy(); }, 120000));
  Pump(150);
  EXPECT_EQ(test::ShownSubPage(form.Hwnd()), 3);
}

// Error dialogs a test expects: each one's text noted, then dismissed.
std::vector<std::wstring> gErrorDialogs;
void CALLBACK NoteAndCloseErrorDialog(HWND, UINT, UINT_PTR, DWORD) {
  ui::TInfoForm& dialog = ui::InfoForm();
  if (!dialog.InModal() || !IsWindowVisible(dialog.Hwnd())) return;
  gErrorDialogs.push_back(dialog.Message().Text());
  PostMessageW(dialog.BtnOK().Hwnd(), BM_CLICK, 0, 0);
  PostMessageW(dialog.BtnCancel().Hwnd(), BM_CLICK, 0, 0);
}

// Every answer of the service is a scan that happened: its date is kept, and only the service
// errors that mean "nothing to show" (6, 103, 111) and a give-up without network (9) lead back
// to the overview. A partial answer shows what it could read.
TEST_F(MainWindow, ScanEndRecordsTheDateAndShowsWhatTheAnswerHeld) {
  ui::TMainForm& form = Open();
  const std::wstring report = Machine().Vars.InstRepFile;
  struct {
    const char* Name;
    const char* Faults;
    int SubPage;       // 3: the results with every counted offer listed
    bool Dialog;       // an error dialog is shown first
    bool ReportKept;   // the install report still waits for the next request
  } cases[] = {
      {"a partial answer (an unreadable header value)", "interrcode=abc\n", 3, true, false},
      {"a service error with nothing to show", "errcode=103\nerrmsg=Maintenance\n", 1, true, true},
      {"a full answer", "", 3, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The previous case's offers stay on the records when the service answers with an error.
    form.SetActivePage(1, 1, false);
    Machine().Settings.LastScanDatei = 0;
    test::WriteFileBytes(report, "report of the last install\r\n");
    Faults(c.Faults);
    gErrorDialogs.clear();
    gExpectDialogs = true;
    UINT_PTR timer = SetTimer(nullptr, 0, 50, NoteAndCloseErrorDialog);
    Scan();
    KillTimer(nullptr, timer);
    gExpectDialogs = false;
    EXPECT_EQ(gErrorDialogs.size(), c.Dialog ? 1u : 0u);
    EXPECT_GT(Machine().Settings.LastScanDatei, 0);
    EXPECT_EQ(test::ShownSubPage(form.Hwnd()), c.SubPage);
    EXPECT_EQ(GetFileAttributesW(report.c_str()) != INVALID_FILE_ATTRIBUTES, c.ReportKept);
    if (c.SubPage == 3) {
      // Every offer the count names is a row of the page.
      EXPECT_GT(Machine().Settings.odDrivers, 0);
      EXPECT_EQ(test::GridRows(test::Ctl(form.Hwnd(), ids::kDriverGrid)), Machine().Settings.odDrivers);
      EXPECT_EQ(test::GridRows(test::Ctl(form.Hwnd(), ids::kDriverGrid)), static_cast<int>(OffersInShowOrder(ui::TMainFormProbe::DrvList(form)).size()));
    }
  }
  DeleteFileW(report.c_str());
}

// Offline, the scan ends with the user's give-up; the three-day schedule then waits instead of
// scanning again at every tick.
TEST_F(MainWindow, AScanWithoutNetworkIsNotRepeatedByTheThreeDaySchedule) {
  Machine().Settings.ScanAPIHost = L"http://127.0.0.1:9";
  TStartSwitches sw;
  sw.Ot = sw.As = sw.Ss = true;
  ui::TMainForm& form = Open(sw);
  SendMessageW(form.Hwnd(), WM_TIMER, ui::kAutoScanTimerPermanent, 0);
  ASSERT_TRUE(form.Busy());
  EXPECT_TRUE(PumpUntil([&] { return !form.Busy(); }, 120000));
  EXPECT_GT(Machine().Settings.LastScanDatei, 0);
  EXPECT_EQ(test::ShownSubPage(form.Hwnd()), 1);
  SendMessageW(form.Hwnd(), WM_TIMER, ui::kAutoScanTimerPermanent, 0);
  EXPECT_FALSE(form.Busy());
}

// The phone-support pictures the service sends are kept in the temporary folder and the first
// one is shown in the header with the number of the same answer; an answer without phone
// support takes them off again, and a picture that does not decode is never shown.
TEST_F(MainWindow, PhoneSupportFollowsTheLastAnswer) {
  const std::wstring tmp = Machine().Vars.PTmpDir;
  const std::wstring pictures[2] = {tmp + L"\\phsp1.png", tmp + L"\\phsp2.png"};
  for (const std::wstring& p : pictures) DeleteFileW(p.c_str());
  const TSettingsStore store = TSettingsStore::Of(Machine().Settings);
  store.WriteFlag(L"ShowPhSupp", 0);
  FElevated = false;
  ui::TMainForm& form = Open();
  EXPECT_FALSE(test::StyleVisible(test::Ctl(form.Hwnd(), ids::kPhoneSupport)));

  Faults("phsupp=1\nphsupp_number=+1-555-0142\n");
  Scan();
  EXPECT_EQ(store.ReadFlag(L"ShowPhSupp"), 1);
  const std::wstring catalog = test::EnvPath(L"ZEL_REFSERVICE_CATALOG");
  for (int i = 0; i < 2; ++i) {
    const std::string sent = test::ReadFileBytes(catalog + L"\\phsp" + std::to_wstring(i + 1) + L".png");
    ASSERT_GT(sent.size(), 8u);
    ASSERT_NE(GetFileAttributesW(pictures[i].c_str()), INVALID_FILE_ATTRIBUTES) << "phsp" << i + 1 << ".png not kept";
    EXPECT_EQ(test::ReadFileBytes(pictures[i]), sent) << i + 1;
  }
  EXPECT_TRUE(test::StyleVisible(test::Ctl(form.Hwnd(), ids::kPhoneSupport)));
  EXPECT_TRUE(test::StyleVisible(test::Ctl(form.Hwnd(), ids::kPhoneNumber)));
  EXPECT_EQ(test::TextOf(form.Hwnd(), ids::kPhoneNumber), L"+1-555-0142");
  EXPECT_EQ(Machine().Settings.PhSuppNumber, L"+1-555-0142");
  Shot(L"en1-results-phone");
  form.SetActivePage(1, 1, true);
  Shot(L"en1-overview-phone");

  // The next start shows it from the kept picture before any scan; a picture that does not
  // decode is not shown.
  EXPECT_TRUE(test::StyleVisible(test::Ctl(Create().Hwnd(), ids::kPhoneSupport)));
  test::WriteFileBytes(pictures[0], "not a picture");
  EXPECT_FALSE(test::StyleVisible(test::Ctl(Create().Hwnd(), ids::kPhoneSupport)));

  ui::TMainForm& again = Open();
  Faults("");
  Scan();
  EXPECT_EQ(store.ReadFlag(L"ShowPhSupp"), 0);
  EXPECT_FALSE(test::StyleVisible(test::Ctl(again.Hwnd(), ids::kPhoneSupport)));
  EXPECT_FALSE(test::StyleVisible(test::Ctl(Create().Hwnd(), ids::kPhoneSupport)));
  for (const std::wstring& p : pictures) DeleteFileW(p.c_str());
}

// Run with administrator rights, the program takes no picture bytes from the network to disk
// and decodes none that an unelevated run left in the temporary folder.
TEST_F(MainWindow, AnElevatedRunNeitherWritesNorShowsPhoneSupportPictures) {
  const std::wstring tmp = Machine().Vars.PTmpDir;
  const std::wstring pictures[2] = {tmp + L"\\phsp1.png", tmp + L"\\phsp2.png"};
  const std::wstring catalog = test::EnvPath(L"ZEL_REFSERVICE_CATALOG");
  const std::string left = test::ReadFileBytes(catalog + L"\\phsp1.png");
  test::WriteFileBytes(pictures[0], left);
  DeleteFileW(pictures[1].c_str());
  const TSettingsStore store = TSettingsStore::Of(Machine().Settings);
  store.WriteFlag(L"ShowPhSupp", 1);
  FElevated = true;
  ui::TMainForm& form = Open();
  EXPECT_FALSE(test::StyleVisible(test::Ctl(form.Hwnd(), ids::kPhoneSupport)));
  Faults("phsupp=1\n");
  Scan();
  EXPECT_FALSE(test::StyleVisible(test::Ctl(form.Hwnd(), ids::kPhoneSupport)));
  EXPECT_EQ(GetFileAttributesW(pictures[1].c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(test::ReadFileBytes(pictures[0]), left);
  for (const std::wstring& p : pictures) DeleteFileW(p.c_str());
}

BOOL CALLBACK CountLabelFace(HWND w, LPARAM p) {
  wchar_t cls[32] = L"";
  GetClassNameW(w, cls, 32);
  if (wcscmp(cls, L"ZelLabel") != 0) return TRUE;
  LOGFONTW lf{};
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0));
  if (font && GetObjectW(font, sizeof(lf), &lf)) ++(*reinterpret_cast<std::map<std::wstring, int>*>(p))[lf.lfFaceName];
  return TRUE;
}

// The faces the labels of a window are drawn in, with how many labels use each.
std::map<std::wstring, int> LabelFaces(HWND top) {
  std::map<std::wstring, int> faces;
  EnumChildWindows(top, CountLabelFace, reinterpret_cast<LPARAM>(&faces));
  return faces;
}

// Windows links no Japanese, Korean or Chinese font to the interface face on XP: while such a
// language is active every label takes that language's own Windows face (here Windows 10's),
// and gives it back when another language is chosen.
TEST_F(MainWindow, CjkLanguagesDrawEveryLabelInTheirOwnWindowsFace) {
  ui::TMainForm& form = Open();
  struct {
    int Id;
    const wchar_t* Face;
  } cases[] = {{17, L"Meiryo UI"}, {15, L"Malgun Gothic"}, {16, L"Microsoft YaHei"}, {18, L"Segoe UI"},
               {1, L"Segoe UI"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Id);
    ASSERT_TRUE(lang::SetActiveLanguage(c.Id));
    Pump(50);
    std::map<std::wstring, int> faces = LabelFaces(form.Hwnd());
    ASSERT_FALSE(faces.empty());
    int total = 0;
    for (const auto& f : faces) total += f.second;
    EXPECT_EQ(faces[c.Face], total) << "labels in another face: " << faces.size() - 1;
  }
}

// Pages other than the overview are built when first shown. One first shown after a change of
// language reads as one that was there before the change and changed with it: the same texts,
// every label in the language's face.
TEST_F(MainWindow, APageFirstShownAfterALanguageChangeSpeaksThatLanguage) {
  const int pages[][2] = {{2, 1}, {3, 1}, {4, 1}, {5, 1}, {1, 3}};
  const int texts[] = {ids::kPageTitle,     ids::kPageTitle + 1, ids::kPageTitle + 2,
                       ids::kPageTitle + 3, ids::kOfferCount,    ids::kBackToOverview};
  ui::TMainForm& shownBefore = Open();
  for (const auto& p : pages) shownBefore.SetActivePage(p[0], p[1], true);
  std::vector<std::wstring> english, changed;
  for (int id : texts) english.push_back(test::TextOf(shownBefore.Hwnd(), id));
  ASSERT_TRUE(lang::SetActiveLanguage(17));
  Pump(50);
  for (int id : texts) changed.push_back(test::TextOf(shownBefore.Hwnd(), id));
  ASSERT_TRUE(lang::SetActiveLanguage(1));

  ui::TMainForm& shownAfter = Open();
  ASSERT_TRUE(lang::SetActiveLanguage(17));
  Pump(50);
  for (const auto& p : pages) shownAfter.SetActivePage(p[0], p[1], true);
  Pump(50);
  for (size_t i = 0; i < changed.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    EXPECT_NE(changed[i], english[i]);
    EXPECT_EQ(test::TextOf(shownAfter.Hwnd(), texts[i]), changed[i]);
  }
  std::map<std::wstring, int> faces = LabelFaces(shownAfter.Hwnd());
  int total = 0;
  for (const auto& f : faces) total += f.second;
  EXPECT_EQ(faces[L"Meiryo UI"], total) << "labels in another face: " << faces.size() - 1;
}

// Windows XP with only the font links Windows ships (run by mainwin_xp_japanese in a prefix
// of its own; skipped on the bench's Windows 10): the interface face the program installs there
// has no Japanese letters and nothing links it to a font that has them, so Japanese takes XP's
// own Japanese face, and English gets the installed face back.
TEST_F(MainWindow, UnderWindowsXpJapaneseIsDrawnInTheJapaneseFace) {
  TMachine& m = Machine();
  if (m.Info.WindowsTypeEx.Product != L"Windows XP") GTEST_SKIP() << "runs as on Windows XP in mainwin_xp_japanese";
  ui::SetDefaultFontName(ui::InstallFonts(m.Info.WindowsTypeEx.Product, m.Vars.PTmpDir));
  ASSERT_EQ(ui::DefaultFontName(), L"Open Sans");
  const TSettingsStore store = TSettingsStore::Of(m.Settings);
  store.WriteFlag(L"ShowPhSupp", 0);
  ui::TMainForm& form = Open();
  ASSERT_TRUE(lang::SetActiveLanguage(17));
  form.SetActivePage(1, 1, true);
  Pump(100);
  std::map<std::wstring, int> faces = LabelFaces(form.Hwnd());
  EXPECT_EQ(faces.size(), 1u);
  EXPECT_GT(faces[L"MS UI Gothic"], 20);
  Shot(L"ja17-xp-overview");
  Faults("phsupp=1\n");
  Scan();
  ASSERT_EQ(test::ShownSubPage(form.Hwnd()), 3);
  EXPECT_TRUE(test::StyleVisible(test::Ctl(form.Hwnd(), ids::kPhoneSupport)));
  Shot(L"ja17-xp-results");
  form.SetActivePage(1, 1, true);
  Shot(L"ja17-xp-overview-phone");
  ASSERT_TRUE(lang::SetActiveLanguage(1));
  faces = LabelFaces(form.Hwnd());
  EXPECT_EQ(faces.size(), 1u);
  EXPECT_GT(faces[L"Open Sans"], 20);
  Shot(L"en1-xp-overview-phone");
  FForm.reset();
  ui::RemoveFonts(m.Info.WindowsTypeEx.Product, m.Vars.PTmpDir);
  ui::SetDefaultFontName(L"Segoe UI");
}

int gPrompts = 0;
bool gAnswered = false;
void CALLBACK AnswerRetryThenCancel(HWND, UINT, UINT_PTR, DWORD) {
  ui::TInfoForm& dialog = ui::InfoForm();
  if (!dialog.InModal() || !IsWindowVisible(dialog.Hwnd())) {
    gAnswered = false;
    return;
  }
  // The next prompt may come up before this timer sees the answered one gone: a prompt still
  // showing well after its click was posted is a new one.
  static DWORD answeredAt = 0;
  if (gAnswered && GetTickCount() - answeredAt < 1500) return;
  gAnswered = true;
  answeredAt = GetTickCount();
  ++gPrompts;
  PostMessageW((gPrompts == 1 ? dialog.BtnRetry() : dialog.BtnCancel()).Hwnd(), BM_CLICK, 0, 0);
}

TEST_F(MainWindow, UnreachableServiceAsksRetryThenCancelAndShowsNoError) {
  ui::TMainForm& form = Open();
  Machine().Settings.ScanAPIHost = L"http://127.0.0.1:9";
  // The warning is modal inside the scan's synchronised call: answer it from a timer.
  gPrompts = 0;
  gAnswered = false;
  gExpectDialogs = true;
  UINT_PTR timer = SetTimer(nullptr, 0, 50, AnswerRetryThenCancel);
  Scan();
  KillTimer(nullptr, timer);
  EXPECT_EQ(gPrompts, 2);
  // Error 9 is the user's own Cancel: no error dialog, back to the overview.
  EXPECT_EQ(test::ShownSubPage(form.Hwnd()), 1);
  EXPECT_GT(Machine().Settings.LastScanDatei, 0);
}

TEST_F(MainWindow, LoadResultsWithoutAUsableSavedListOpensEmptyResults) {
  const std::wstring saved = Machine().Vars.PTmpDir + L"\\devlist.xml";
  struct {
    const char* Name;
    const char* Content;  // null: no file
  } cases[] = {{"missing", nullptr}, {"unreadable", "<devlist><dev garbage"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DeleteFileW(saved.c_str());
    if (c.Content) test::WriteFileBytes(saved, c.Content);
    // This account asked for the install (all devices) before the restart.
    const TSettingsStore store = TSettingsStore::Of(Machine().Settings);
    store.WriteFlagStr(L"sched_drvinstid", L"");
    store.WriteFlagStr(L"sched_drvinstacct", L"S-1-5-21-zel-test");
    TStartSwitches sw;
    sw.Lr = true;
    sw.Ai = true;
    ui::TMainForm& form = Open(sw);
    EXPECT_EQ(test::ShownPage(form.Hwnd()), 1);
    EXPECT_EQ(test::ShownSubPage(form.Hwnd()), 3);
    EXPECT_EQ(test::GridRows(test::Ctl(form.Hwnd(), ids::kDriverGrid)), 0);
    EXPECT_EQ(Machine().Settings.odDrivers, 0);
    // Said plainly on the page, and the install schedule is never armed.
    EXPECT_FALSE(lang::Msg(L"strrsNoSavedResults").empty());
    EXPECT_EQ(test::ShownText(form.Hwnd(), ids::kResultsNote), lang::Msg(L"strrsNoSavedResults"));
    EXPECT_FALSE(KillTimer(form.Hwnd(), ui::kAutoDrvInstallTimer));
    // A scan that lists offers leaves no such note behind.
    if (c.Content) {
      form.SetActivePage(1, 1, false);
      Scan();
      ASSERT_EQ(test::ShownSubPage(form.Hwnd()), 3);
      EXPECT_EQ(test::ShownText(form.Hwnd(), ids::kResultsNote), L"");
    }
    FForm.reset();
  }
  DeleteFileW(saved.c_str());
}

TEST_F(MainWindow, SavedResultsAreListedAfterARestart) {
  ui::TMainForm& form = Open();
  Scan();
  ASSERT_EQ(test::ShownSubPage(form.Hwnd()), 3);
  const int offers = test::GridRows(test::Ctl(form.Hwnd(), ids::kDriverGrid));
  const std::wstring saved = Machine().Vars.PTmpDir + L"\\devlist.xml";
  SaveDevListXML(ui::TMainFormProbe::DrvList(form), false, saved);
  FForm.reset();
  TStartSwitches sw;
  sw.Lr = true;
  ui::TMainForm& again = Open(sw);
  EXPECT_EQ(test::ShownSubPage(again.Hwnd()), 3);
  EXPECT_EQ(test::GridRows(test::Ctl(again.Hwnd(), ids::kDriverGrid)), offers);
  EXPECT_EQ(test::ShownText(again.Hwnd(), ids::kResultsNote), L"");
  DeleteFileW(saved.c_str());
}

// "Don't offer again" on a results row: the offer leaves the list and every count at once, and
// stays out after the next scan; brought back, it is offered again.
TEST_F(MainWindow, HidingAnOfferFromItsRowTakesItOutOfTheResultsAndTheCounts) {
  ui::TMainForm& form = Open();
  const THiddenOffers hidden(TSettingsStore::Of(Machine().Settings));
  hidden.UnhideAll();
  Scan();
  ASSERT_EQ(test::ShownSubPage(form.Hwnd()), 3);
  const int offers = test::GridRows(test::Ctl(form.Hwnd(), ids::kDriverGrid));
  ASSERT_GE(offers, 2);
  EXPECT_EQ(Machine().Settings.odDrivers, offers);
  const std::wstring name = test::GridRowName(test::Ctl(form.Hwnd(), ids::kDriverGrid), 0);
  const TDrvRec* shown = test::OfferOfRow(ui::TMainFormProbe::DrvList(form), 0);
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->DevName, name);
  const std::wstring uid = shown->DeviceUID;

  // A click on the row's update button area does not hide; a click on the link does.
  RECT cell = test::GridCellRect(test::Ctl(form.Hwnd(), ids::kDriverGrid), 2, 0);
  const LPARAM onLink = MAKELPARAM(cell.left + 20, cell.top + 50);
  SendMessageW(test::Ctl(form.Hwnd(), ids::kDriverGrid), WM_MOUSEMOVE, 0, onLink);
  SendMessageW(test::Ctl(form.Hwnd(), ids::kDriverGrid), WM_LBUTTONDOWN, MK_LBUTTON, onLink);
  SendMessageW(test::Ctl(form.Hwnd(), ids::kDriverGrid), WM_LBUTTONUP, 0, onLink);
  Pump(100);
  EXPECT_EQ(test::GridRows(test::Ctl(form.Hwnd(), ids::kDriverGrid)), offers - 1);
  EXPECT_EQ(Machine().Settings.odDrivers, offers - 1);
  for (int r = 0; r < test::GridRows(test::Ctl(form.Hwnd(), ids::kDriverGrid)); ++r) EXPECT_NE(test::GridRowName(test::Ctl(form.Hwnd(), ids::kDriverGrid), r), name);
  std::vector<THiddenOffer> list = hidden.List();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].DeviceUID, uid);
  Shot(L"en1-results-hidden");

  form.SetActivePage(1, 1, true);
  Scan();
  EXPECT_EQ(test::GridRows(test::Ctl(form.Hwnd(), ids::kDriverGrid)), offers - 1);
  EXPECT_EQ(Machine().Settings.odDrivers, offers - 1);

  EXPECT_TRUE(hidden.Unhide(uid));
  form.SetActivePage(1, 1, true);
  Scan();
  EXPECT_EQ(test::GridRows(test::Ctl(form.Hwnd(), ids::kDriverGrid)), offers);
}

TEST_F(MainWindow, CloseGoesToTheTrayAndTheTrayBringsItBack) {
  ui::TMainForm& form = Open();
  SendMessageW(test::Ctl(form.Hwnd(), ids::kClose), BM_CLICK, 0, 0);
  EXPECT_FALSE(IsWindowVisible(form.Hwnd()));
  EXPECT_FALSE(form.RestoredFromTray);
  SendMessageW(form.Hwnd(), WM_COMMAND, ui::kCmdTrayShow, 0);
  EXPECT_TRUE(IsWindowVisible(form.Hwnd()));
  EXPECT_TRUE(form.RestoredFromTray);
  // Explorer restarted: the icon is added again.
  SendMessageW(form.Hwnd(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_TRUE(ui::TMainFormProbe::TrayIconAdded(form));
}

// Hidden to the tray the window lets go of its pictures; shown again it looks as it did, also
// when hide and show follow each other without a paint between them.
TEST_F(MainWindow, ShownFromTheTrayItLooksAsBefore) {
  ui::TMainForm& form = Open();
  struct {
    int Page, SubPage;
    const wchar_t* Name;
  } pages[] = {{1, 1, L"overview"}, {4, 1, L"tools"}, {5, 1, L"settings"}};
  test::TImage overview;
  for (const auto& page : pages) {
    SCOPED_TRACE(std::string(page.Name, page.Name + wcslen(page.Name)));
    form.SetActivePage(page.Page, page.SubPage, true);
    Pump(100);
    RedrawWindow(form.Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump(100);
    const test::TImage before = test::CaptureWindow(form.Hwnd());
    if (page.Page == 1) overview = before;
    ASSERT_GT(ui::DecodedResourcePictureBytes(), 0u);
    for (int quick = 0; quick < 3; ++quick) {
      SendMessageW(test::Ctl(form.Hwnd(), ids::kClose), BM_CLICK, 0, 0);
      SendMessageW(form.Hwnd(), WM_COMMAND, ui::kCmdTrayShow, 0);
    }
    SendMessageW(test::Ctl(form.Hwnd(), ids::kClose), BM_CLICK, 0, 0);
    ASSERT_FALSE(IsWindowVisible(form.Hwnd()));
    EXPECT_EQ(ui::DecodedResourcePictureBytes(), 0u);
    SendMessageW(form.Hwnd(), WM_COMMAND, ui::kCmdTrayShow, 0);
    Pump(200);
    const test::TImage after = test::CaptureWindow(form.Hwnd());
    ASSERT_EQ(after.Width, before.Width);
    ASSERT_EQ(after.Height, before.Height);
    size_t differ = 0;
    for (size_t i = 0; i < before.Pixels.size(); ++i) differ += before.Pixels[i] != after.Pixels[i];
    EXPECT_EQ(differ, 0u);
    if (differ) {
      const std::wstring dir = test::EnvPath(L"ZEL_SCREENSHOTS");
      CreateDirectoryW(dir.c_str(), nullptr);
      test::SavePng(before, dir + L"\\mainwin-tray-before-" + page.Name + L".png");
      test::SavePng(after, dir + L"\\mainwin-tray-after-" + page.Name + L".png");
    }
  }
  // Started in the notification area ("/ot"), the window holds no pictures until first shown.
  TStartSwitches inTray;
  inTray.Ot = true;
  ui::TMainForm& hidden = Open(inTray);
  ASSERT_FALSE(IsWindowVisible(hidden.Hwnd()));
  EXPECT_EQ(ui::DecodedResourcePictureBytes(), 0u);
  SendMessageW(hidden.Hwnd(), WM_COMMAND, ui::kCmdTrayShow, 0);
  Pump(200);
  EXPECT_TRUE(overview.Pixels == test::CaptureWindow(hidden.Hwnd()).Pixels);
}

TEST_F(MainWindow, SettingsAreWrittenWhenTheSessionEnds) {
  ui::TMainForm& form = Open();
  Machine().Settings.tDrivers = 4242;
  SendMessageW(form.Hwnd(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
  SendMessageW(form.Hwnd(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  TSettings stored = Machine().Settings;
  stored.tDrivers = 0;
  ReadStoredSettings(stored);
  EXPECT_EQ(stored.tDrivers, 4242);
}

TEST_F(MainWindow, ExitFromTheTrayWhileAScanRunsStopsTheWorkerFirst) {
  ui::TMainForm& form = Open();
  SendMessageW(test::Ctl(form.Hwnd(), ids::kScanNow), BM_CLICK, 0, 0);
  ASSERT_TRUE(form.Busy());
  Pump(200);
  SendMessageW(form.Hwnd(), WM_COMMAND, ui::kCmdTrayExit, 0);
  EXPECT_FALSE(form.Busy());
  EXPECT_FALSE(IsWindowVisible(form.Hwnd()));
  EXPECT_FALSE(ui::TMainFormProbe::TrayIconAdded(form));
  // The lists can go now: nothing writes them any more.
  FForm.reset();
  MSG msg;
  PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

BOOL CALLBACK CountVisible(HWND w, LPARAM p) {
  if (IsWindowVisible(w)) ++*reinterpret_cast<int*>(p);
  return TRUE;
}

// Top-level windows of this thread a person would see.
int VisibleWindowsOfThisThread() {
  int count = 0;
  EnumThreadWindows(GetCurrentThreadId(), CountVisible, reinterpret_cast<LPARAM>(&count));
  return count;
}

TEST_F(MainWindow, ScheduledScanInTheTrayShowsABalloonAndNoDialog) {
  struct {
    const char* Name;
    bool StartedInTray;  // "/ot /as /ss"; otherwise shown, then closed to the tray
    UINT_PTR Timer;
    bool ServiceDown;
    bool Balloon;
  } cases[] = {
      {"started in the tray, the start's schedule", true, ui::kAutoScanTimer, false, true},
      {"closed to the tray, the three-day schedule", false, ui::kAutoScanTimerPermanent, false, true},
      {"started in the tray, no service", true, ui::kAutoScanTimer, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Machine().Settings.ScanAPIHost = c.ServiceDown ? L"http://127.0.0.1:9" : ServiceUrl();
    Machine().Settings.LastScanDatei = 0;
    TStartSwitches sw;
    sw.Ot = sw.As = sw.Ss = c.StartedInTray;
    ui::TMainForm& form = Open(sw);
    if (!c.StartedInTray) SendMessageW(test::Ctl(form.Hwnd(), ids::kClose), BM_CLICK, 0, 0);
    ASSERT_FALSE(IsWindowVisible(form.Hwnd()));
    const int balloons = ui::TMainFormProbe::Tray(form).BalloonCount();
    SendMessageW(form.Hwnd(), WM_TIMER, c.Timer, 0);
    ASSERT_TRUE(form.Busy());
    EXPECT_TRUE(PumpUntil([&] { return !form.Busy(); }, 120000));
    Pump(300);
    EXPECT_EQ(VisibleWindowsOfThisThread(), 0);
    if (c.Balloon) {
      ASSERT_GT(Machine().Settings.odDrivers, 0);
      EXPECT_EQ(ui::TMainFormProbe::Tray(form).BalloonCount(), balloons + 1);
      EXPECT_EQ(ui::TMainFormProbe::Tray(form).LastBalloonText(),
                lang::Msg(L"strrsOutOfDateDriversFound") + L" " + std::to_wstring(Machine().Settings.odDrivers));
      EXPECT_EQ(test::ShownSubPage(form.Hwnd()), 3);
    } else {
      EXPECT_EQ(ui::TMainFormProbe::Tray(form).BalloonCount(), balloons);
      EXPECT_GT(Machine().Settings.LastScanDatei, 0);
    }
    FForm.reset();
  }
}

TEST_F(MainWindow, FirstRunMarkerIsWrittenOnlyByTheFirstStart) {
  const TSettingsStore store = TSettingsStore::Of(Machine().Settings);
  store.DeleteFlag(L"firstrun");
  EXPECT_TRUE(Create().FirstRun);
  const std::wstring stamp = store.ReadFlagStr(L"firstrun");
  ASSERT_FALSE(stamp.empty());
  // The stamp has seconds: a rewrite would show.
  Sleep(1100);
  EXPECT_FALSE(Create().FirstRun);
  EXPECT_EQ(store.ReadFlagStr(L"firstrun"), stamp);
}

TEST_F(MainWindow, OwnerCountsAreSteadyOverTenScans) {
  ui::TMainForm& form = Open();
  std::vector<LONG> first;
  for (int scan = 1; scan <= 10; ++scan) {
    SCOPED_TRACE(scan);
    form.SetActivePage(1, 1, false);
    Scan();
    ASSERT_EQ(test::ShownSubPage(form.Hwnd()), 3);
    std::vector<LONG> now;
    for (int k = 0; k < static_cast<int>(TLiveKind::Count_); ++k) now.push_back(LiveCount(static_cast<TLiveKind>(k)));
    if (scan == 1) first = now;
    for (size_t k = 0; k < now.size() && scan == 10; ++k) EXPECT_EQ(now[k], first[k]) << "owner kind " << k;
  }
}

// Dismisses the plain message box the debug switch shows, noting that it came.
int gPlainMessages = 0;
BOOL CALLBACK ClosePlainMessageWindow(HWND w, LPARAM) {
  wchar_t cls[16] = L"";
  GetClassNameW(w, cls, 16);
  if (wcscmp(cls, L"#32770") == 0 && IsWindowVisible(w)) {
    ++gPlainMessages;
    PostMessageW(w, WM_COMMAND, IDOK, 0);
  }
  return TRUE;
}
void CALLBACK ClosePlainMessage(HWND, UINT, UINT_PTR, DWORD) {
  EnumThreadWindows(GetCurrentThreadId(), ClosePlainMessageWindow, 0);
}

TEST_F(MainWindow, RightClickOnAboutWithShiftAltCtrlSwitchesToDebugMode) {
  ui::TMainForm& form = Open();
  struct {
    const char* Name;
    bool Shift, Alt, Ctrl;
    UINT Button;
    bool Debug;
  } cases[] = {
      {"right click, all three held", true, true, true, WM_RBUTTONUP, true},
      {"right click, Alt missing", true, false, true, WM_RBUTTONUP, false},
      {"right click, nothing held", false, false, false, WM_RBUTTONUP, false},
      {"left button, all three held", true, true, true, WM_LBUTTONUP, false},
  };
  UINT_PTR timer = SetTimer(nullptr, 0, 50, ClosePlainMessage);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SetDebugMode(false);
    gPlainMessages = 0;
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = c.Shift ? 0x80 : 0;
    keys[VK_MENU] = c.Alt ? 0x80 : 0;
    keys[VK_CONTROL] = c.Ctrl ? 0x80 : 0;
    SetKeyboardState(keys);
    SendMessageW(test::Ctl(form.Hwnd(), ids::kAboutLink), c.Button, 0, MAKELPARAM(5, 5));
    keys[VK_SHIFT] = keys[VK_MENU] = keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    Pump(100);
    EXPECT_EQ(IsDebugMode(), c.Debug);
    EXPECT_EQ(gPlainMessages > 0, c.Debug);
  }
  KillTimer(nullptr, timer);
  SetDebugMode(false);
}

}  // namespace
}  // namespace zel
