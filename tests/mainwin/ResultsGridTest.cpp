// The main window's grids as a person sees them, on device lists a test arranges: which device
// each results row draws, the class rows of a real scan, a long Japanese row's fonts, the row
// button's caption height per language; and what the window says around them (the About
// window's version, an install that cannot start).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/text/Convert.h"
#include "core/win/LiveCount.h"
#include "tests/mainwin/MainProbe.h"
#include "tests/gallery/Shot.h"
#include "tests/mainwin/MainFind.h"
#include "tests/mainwin/MainMachine.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/WidgetTestKit.h"
#include "ui/dialogs/InfoForm.h"
#include "ui/lang/Lang.h"
#include "ui/main/MainForm.h"

namespace zel {
namespace {

namespace ids = ui::ids;
using test::Machine;
using test::Pump;
using test::PumpUntil;

constexpr const wchar_t* kDisplayClass = L"{4D36E968-E325-11CE-BFC1-08002BE10318}";

// A device of the arranged lists; offered: the version the service offers (null: no offer).
TDrvRec Device(const std::wstring& name, const wchar_t* offered, const wchar_t* showOrder = L"") {
  TDrvRec d;
  d.DeviceUID = L"ROOT\\ZELGRID\\" + name;
  d.DevName = name;
  d.ClassName = L"Display adapters";
  d.ClassGUID = kDisplayClass;
  d.DriverVersion = L"1.0.0.1";
  d.DriverDate = L"3-1-2019";
  d.FriendlyDriverDate = L"3/1/2019";
  if (offered) {
    d.nDriverVersion = offered;
    d.nDriverDate = L"2025-06-02";
    d.FriendlynDriverDate = L"6/2/2025";
    d.URL = L"http://127.0.0.1:9/files/none.zip";
    d.RemShowOrder = showOrder;
  }
  return d;
}

class MainGrids : public ::testing::Test {
 protected:
  void SetUp() override {
    Machine().Settings.ScanAPIHost = test::ServiceUrl();
    Machine().Settings.CloseToTray = true;
    lang::SetActiveLanguage(1);
  }
  void TearDown() override {
    FForm.reset();
    ui::DestroyDialogs();
    lang::SetActiveLanguage(1);
  }

  ui::TMainForm& Open(std::function<void(TInstallEnv&)> adjustInstall = nullptr) {
    test::TMachine& m = Machine();
    ui::TMainEnv env;
    env.Vars = &m.Vars;
    env.Settings = &m.Settings;
    env.Info = &m.Info;
    env.Elevation.VistaOrLater = [] { return true; };
    env.Elevation.Elevated = [] { return true; };
    env.Elevation.AccountId = [] { return std::wstring(L"S-1-5-21-zel-test"); };
    env.AdjustInstallEnv = std::move(adjustInstall);
    FForm = std::make_unique<ui::TMainForm>(env);
    FForm->Start();
    EXPECT_TRUE(PumpUntil([&] { return ui::TMainFormProbe::CountDone(*FForm); }));
    Pump(100);
    return *FForm;
  }

  // The results page for these devices, in the order a scan leaves them (by show order).
  void ShowResults(const std::vector<TDrvRec>& devices) {
    TDrvList& list = ui::TMainFormProbe::Devices(*FForm);
    list.Clear();
    int offers = 0;
    for (const TDrvRec& d : devices) {
      list.Add(d);
      offers += !d.nDriverDate.empty();
    }
    SortDrvListByShowOrder(list);
    Machine().Settings.odDrivers = offers;
    FForm->SetActivePage(1, 3, true);
    RedrawWindow(FForm->Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump(50);
  }

  void Shot(const std::wstring& name) {
    const std::wstring dir = test::EnvPath(L"ZEL_SCREENSHOTS");
    ASSERT_FALSE(dir.empty());
    CreateDirectoryW(dir.c_str(), nullptr);
    RedrawWindow(FForm->Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump(100);
    EXPECT_TRUE(test::SavePng(test::CaptureWindow(FForm->Hwnd()), dir + L"\\mainwin-" + name + L".png"));
  }

  std::unique_ptr<ui::TMainForm> FForm;
};

TEST_F(MainGrids, EachResultsRowDrawsItsOwnOfferedDevice) {
  ui::TMainForm& form = Open();
  struct TRow {
    const wchar_t* Name;
    const wchar_t* Offered;
  };
  struct {
    const char* Name;
    std::vector<TDrvRec> Devices;
    std::vector<TRow> Rows;  // top to bottom
  } cases[] = {
      // A show order of 0 ties with the devices without an offer: the sort keeps it last.
      {"an offer on the last device",
       {Device(L"Intel USB 3.0 eXtensible Host Controller", nullptr),
        Device(L"Realtek PCIe GbE Family Controller", nullptr), Device(L"AMD Radeon RX 580", L"31.0.21029.1", L"0")},
       {{L"AMD Radeon RX 580", L"31.0.21029.1"}}},
      {"show orders below 0 come after the devices without an offer",
       {Device(L"Realtek High Definition Audio", L"6.0.9600.1", L"7"), Device(L"HID-compliant mouse", nullptr),
        Device(L"Generic PnP Monitor", L"2.4.0.0", L"-1"),
        Device(L"Standard SATA AHCI Controller", L"19.5.1.1040", L"-3"),
        Device(L"Intel Wireless-AC 9560", L"22.250.1.2", L"12")},
       {{L"Intel Wireless-AC 9560", L"22.250.1.2"},
        {L"Realtek High Definition Audio", L"6.0.9600.1"},
        {L"Generic PnP Monitor", L"2.4.0.0"},
        {L"Standard SATA AHCI Controller", L"19.5.1.1040"}}},
      {"every device offered",
       {Device(L"Logitech USB Receiver", L"5.10.127.0", L"3"), Device(L"Samsung SSD 970 EVO", L"3.2.0.0", L"2"),
        Device(L"Microsoft Bluetooth Enumerator", L"10.0.22621.1", L"1")},
       {{L"Logitech USB Receiver", L"5.10.127.0"},
        {L"Samsung SSD 970 EVO", L"3.2.0.0"},
        {L"Microsoft Bluetooth Enumerator", L"10.0.22621.1"}}},
      {"one device", {Device(L"NVIDIA GeForce GTX 1060 6GB", L"31.0.15.3713", L"1")},
       {{L"NVIDIA GeForce GTX 1060 6GB", L"31.0.15.3713"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ShowResults(c.Devices);
    ASSERT_EQ(test::ShownSubPage(form.Hwnd()), 3);
    EXPECT_EQ(test::GridRows(test::Ctl(form.Hwnd(), ids::kDriverGrid)), static_cast<int>(c.Rows.size()));
    for (size_t r = 0; r < c.Rows.size(); ++r) {
      // Name, class, the version line, the button, the link under it.
      const std::vector<std::wstring> lines =
          test::GridRowLines(test::Ctl(form.Hwnd(), ids::kDriverGrid), static_cast<int>(r));
      ASSERT_EQ(lines.size(), 5u) << "row " << r;
      EXPECT_EQ(lines[0], c.Rows[r].Name) << "row " << r;
      const std::wstring installed = L"1.0.0.1 (3/1/2019)";
      const std::wstring offered = std::wstring(c.Rows[r].Offered) + L" (6/2/2025)";
      EXPECT_EQ(lines[2], lang::Msg(L"strrsInstalledVersion") + L" " + installed + L" " +
                              lang::Msg(L"strrsUpdateToVersion") + L" " + offered)
          << "row " << r;
    }
  }
}

// Pixels of the class name (colour 1E1E1E) where a class row draws it; the row background is
// light, so any dark pixel there is text.
int DarkPixels(const test::TRender& render, const RECT& area) {
  int dark = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      const DWORD p = render.Pixel(x, y);
      if (GetRValue(p) < 0x70 && GetGValue(p) < 0x70 && GetBValue(p) < 0x70) ++dark;
    }
  return dark;
}

TEST_F(MainGrids, EveryClassRowOfARealScanDrawsItsName) {
  ui::TMainForm& form = Open();
  SendMessageW(test::Ctl(form.Hwnd(), ids::kScanNow), BM_CLICK, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return !form.Busy(); }, 120000));
  Pump(100);
  // The scan selected each class row as it came, so the last one is in view.
  HWND grid = test::Ctl(form.Hwnd(), ids::kClassGrid);
  const int last = test::GridRows(grid) - 1;
  ASSERT_GT(last, 2);
  ASSERT_GE(last, test::GridTopRow(grid));
  test::TRender render(grid);
  for (int r = test::GridTopRow(grid); r <= last; ++r) {
    const RECT cell = test::GridCellRect(grid, 0, r);
    if (cell.bottom > render.Height()) break;
    EXPECT_GT(DarkPixels(render, RECT{cell.left + 61, cell.top + 8, cell.left + 361, cell.top + 30}), 20)
        << "row " << r << " of " << last + 1 << ": " << WideToUtf8(test::GridRowName(grid, r));
  }
}

// Windows refuses to delete a font a DC still holds, so each painted row would leak one; the
// version line of a Japanese row is long enough to try every smaller face.
TEST_F(MainGrids, RowsInThreeLanguagesReleaseNoFontTheirDCStillHolds) {
  ui::TMainForm& form = Open();
  TDrvRec longLine = Device(L"Intel(R) UHD Graphics 630", L"31.0.101.2115 WHQL Release", L"5");
  longLine.DriverVersion = L"26.20.100.7463 WHQL Release";
  const std::vector<TDrvRec> devices = {longLine, Device(L"Realtek High Definition Audio", L"6.0.9600.1", L"4"),
                                        Device(L"Intel Wireless-AC 9560", L"22.250.1.2", L"3")};
  const LONG before = LiveCount(TLiveKind::GdiReleasedWhileSelected);
  struct {
    int Id;
    const wchar_t* Code;
  } languages[] = {{17, L"ja17"}, {18, L"ru18"}, {1, L"en1"}};
  for (const auto& language : languages) {
    SCOPED_TRACE(language.Id);
    ASSERT_TRUE(lang::SetActiveLanguage(language.Id));
    ShowResults(devices);
    EXPECT_EQ(test::GridRows(test::Ctl(form.Hwnd(), ids::kDriverGrid)), 3);
    EXPECT_EQ(LiveCount(TLiveKind::GdiReleasedWhileSelected), before);
    Shot(std::wstring(language.Code) + L"-results-arranged");
  }
}

// The topmost line of the row button's white caption inside the button picture.
int CaptionTop(const test::TRender& render, const RECT& cell) {
  for (int y = cell.top + 18; y < cell.top + 42; ++y)
    for (int x = cell.left + 5; x < cell.left + 145; ++x) {
      const DWORD p = render.Pixel(x, y);
      if (GetRValue(p) > 0xF0 && GetGValue(p) > 0xF0 && GetBValue(p) > 0xF0) return y - cell.top;
    }
  return -1;
}

// Each language says how far down the caption of a row's button sits (Cyrillic sits one pixel
// higher in the interface font); a translator's file moves it too.
TEST_F(MainGrids, RowButtonCaptionSitsAsLowAsTheLanguageSays) {
  ui::TMainForm& form = Open();
  ShowResults({Device(L"AMD Radeon RX 580", L"31.0.21029.1", L"1")});
  const RECT cell = test::GridCellRect(test::Ctl(form.Hwnd(), ids::kDriverGrid), 2, 0);
  const int top = CaptionTop(test::TRender(test::Ctl(form.Hwnd(), ids::kDriverGrid)), cell);
  ASSERT_GT(top, 0);
  test::TTempDir dir;
  test::WriteFileBytes(dir.File(L"forms.sil"), "@language 1 en\n[TMainForm]\nts6SgDrvList.CaptionTop = 3\n");
  EXPECT_EQ(lang::LoadOverrideFiles(dir.Path() + L"\\"), L"");
  InvalidateRect(test::Ctl(form.Hwnd(), ids::kDriverGrid), nullptr, TRUE);
  EXPECT_EQ(CaptionTop(test::TRender(test::Ctl(form.Hwnd(), ids::kDriverGrid)), cell), top + 3);
  // English as built again, for the tests after this one.
  test::WriteFileBytes(dir.File(L"forms.sil"), "@language 1 en\n[TMainForm]\nts6SgDrvList.CaptionTop = 0\n");
  EXPECT_EQ(lang::LoadOverrideFiles(dir.Path() + L"\\"), L"");
}

// The About window from the footer link and from the tray menu.
std::vector<std::wstring> gAboutTexts;
BOOL CALLBACK NoteText(HWND w, LPARAM) {
  wchar_t text[256] = L"";
  GetWindowTextW(w, text, 256);
  gAboutTexts.push_back(text);
  return TRUE;
}
void CALLBACK ReadAndCloseAbout(HWND, UINT, UINT_PTR, DWORD) {
  HWND about = FindWindowW(L"TAboutForm", nullptr);
  if (!about || !IsWindowVisible(about) || !gAboutTexts.empty()) return;
  EnumChildWindows(about, NoteText, 0);
  PostMessageW(about, WM_CLOSE, 0, 0);
}

TEST_F(MainGrids, AboutFromTheFooterAndTheTrayShowsTheProgramsVersion) {
  ui::TMainForm& form = Open();
  const std::wstring kept = Machine().Vars.SVers;
  Machine().Vars.SVers = L"2.5 build 412";
  struct {
    const char* Name;
    std::function<void()> Open;
  } cases[] = {{"footer link", [&] { SendMessageW(test::Ctl(form.Hwnd(), ids::kAboutLink), BM_CLICK, 0, 0); }},
               {"tray menu", [&] { SendMessageW(form.Hwnd(), WM_COMMAND, ui::kCmdTrayAbout, 0); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    gAboutTexts.clear();
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, ReadAndCloseAbout);
    c.Open();
    KillTimer(nullptr, timer);
    ASSERT_FALSE(gAboutTexts.empty()) << "no About window";
    EXPECT_NE(std::find(gAboutTexts.begin(), gAboutTexts.end(), L"Version: 2.5 build 412"), gAboutTexts.end());
  }
  Machine().Vars.SVers = kept;
}

// The error dialog's text, noted and answered.
std::vector<std::wstring> gErrors;
void CALLBACK NoteAndCloseError(HWND, UINT, UINT_PTR, DWORD) {
  ui::TInfoForm& dialog = ui::InfoForm();
  if (!dialog.InModal() || !IsWindowVisible(dialog.Hwnd())) return;
  gErrors.push_back(dialog.Message().Text());
  PostMessageW(dialog.BtnOK().Hwnd(), BM_CLICK, 0, 0);
}

// Exception texts are UTF-8: on a Russian or Japanese Windows the system's own message is in
// that script, and the user must read it as such.
TEST_F(MainGrids, AnInstallThatCannotStartSaysWhyInTheUsersScript) {
  const std::wstring why = L"Не удалось записать файл: ディスクがいっぱいです";
  ui::TMainForm& form = Open([why](TInstallEnv& env) {
    env.HelperBytes = [why](const std::wstring&) -> std::string { throw std::runtime_error(WideToUtf8(why)); };
  });
  ShowResults({Device(L"AMD Radeon RX 580", L"31.0.21029.1", L"1")});
  gErrors.clear();
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, NoteAndCloseError);
  SendMessageW(test::Ctl(form.Hwnd(), ids::kUpdateAll), BM_CLICK, 0, 0);
  KillTimer(nullptr, timer);
  ASSERT_EQ(gErrors.size(), 1u);
  EXPECT_NE(gErrors[0].find(why), std::wstring::npos) << WideToUtf8(gErrors[0]);
}

}  // namespace
}  // namespace zel
