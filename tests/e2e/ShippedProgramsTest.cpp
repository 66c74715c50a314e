// The programs exactly as the build ships them, used as a person uses them: Zelmarine.exe and
// zelcli.exe started from their folder against the reference service on the fixture machine,
// driven only through the controls a user sees. Nothing is injected: the installer helper is the
// one the program writes from its own resources, the rights and the restart are Windows' own.
// What the runs left behind is read where the engine's own path functions say it is.
//
// The cases follow one user's session in this order, on a prefix of their own: hide an offer,
// fetch a partner tool, install (one row, then all), back up what is now installed and ask a
// restore what it would put back.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "core/Constants.h"
#include "core/Settings.h"
#include "core/SysVars.h"
#include "core/text/Convert.h"
#include "install/HelperRun.h"
#include "scan/HiddenOffers.h"
#include "service/Digest.h"
#include "service/RegList.h"
#include "tests/e2e/UserDrive.h"
#include "tests/support/TestSupport.h"

namespace zel::e2e {
namespace {

// What the shipped program itself computes: its paths from its own file, its settings key and
// constants from its own resources.
struct TShipped {
  TSysVars Vars;
  TSettings Settings;
  TRegListEnv Installed;
  TSettingsStore Store;
};

const TShipped& Shipped() {
  static TShipped* s = [] {
    auto* m = new TShipped;
    FillSysVars(m->Vars, Bench().MainExe);
    HMODULE image = LoadLibraryExW(Bench().MainExe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (image) {
      LoadConstants(m->Settings, image);
      FreeLibrary(image);
    }
    m->Installed = InstalledListEnv(m->Settings, m->Vars);
    m->Store = TSettingsStore::Of(m->Settings);
    return m;
  }();
  return *s;
}

std::wstring Upper(std::wstring s) {
  for (wchar_t& c : s) c = towupper(c);
  return s;
}

// The fixture's devices: instance id (upper case) to its hardware ids.
std::map<std::wstring, std::vector<std::wstring>> FixtureDevices() {
  std::map<std::wstring, std::vector<std::wstring>> out;
  std::istringstream lines(test::ReadFileBytes(Bench().FixtureList));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string uid, guid, ids;
    std::getline(fields, uid, '\t');
    std::getline(fields, guid, '\t');
    std::getline(fields, ids);
    std::vector<std::wstring>& hw = out[Upper(Utf8ToWide(uid))];
    for (size_t at = 0; at < ids.size();) {
      size_t end = ids.find(", ", at);
      if (end == std::string::npos) end = ids.size();
      hw.push_back(Upper(Utf8ToWide(ids.substr(at, end - at))));
      at = end + 2;
    }
  }
  return out;
}

struct TReportLine {
  std::wstring UID, Result, NeedReboot;
};

// "DevInst: <uid>, RemIdDrv: <id>, NeedReboot: <0|1>, InstResult: <text>" lines of the report.
std::vector<TReportLine> InstalledByReport() {
  std::vector<TReportLine> out;
  if (!test::FileExists(Shipped().Vars.InstRepFile)) return out;
  std::istringstream lines(test::ReadFileBytes(Shipped().Vars.InstRepFile));
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, 9, "DevInst: ") != 0) continue;
    const size_t idEnd = line.find(", RemIdDrv: "), reboot = line.find(", NeedReboot: "),
                 result = line.find(", InstResult: ");
    if (idEnd == std::string::npos || reboot == std::string::npos || result == std::string::npos) continue;
    out.push_back({AnsiToWide(line.substr(9, idEnd - 9)), AnsiToWide(line.substr(result + 14)),
                   AnsiToWide(line.substr(reboot + 14, result - reboot - 14))});
  }
  return out;
}

// The value after "<name>: " on the helper log's last such line.
std::string HelperLogValue(const std::string& log, const std::string& name) {
  const size_t at = log.rfind(name + ": ");
  if (at == std::string::npos) return "";
  const size_t start = at + name.size() + 2, end = log.find_first_of("\r\n", start);
  return log.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::set<std::wstring> Folders(const std::wstring& dir) {
  std::set<std::wstring> out;
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    const std::wstring n = d.cFileName;
    if ((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && n != L"." && n != L"..") out.insert(n);
  } while (FindNextFileW(h, &d));
  FindClose(h);
  return out;
}

// The topmost button of a page (pages place their main button first from the top).
HWND TopButton(HWND page) {
  HWND best = nullptr;
  LONG top = 0;
  for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    RECT r;
    GetWindowRect(c, &r);
    if (ClassOf(c) == L"ZelButton" && IsWindowVisible(c) && (!best || r.top < top)) {
      best = c;
      top = r.top;
    }
  }
  return best;
}

// The texts of a page's labels, top to bottom as created.
std::wstring LabelTexts(HWND page) {
  std::wstring out;
  for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (ClassOf(c) == L"ZelLabel" && IsWindowVisible(c)) out += WindowText(c) + L"\n";
  return out;
}

// The results grid draws its rows; a row's update button and its "Don't offer again" link sit
// in the third column, 165 pixels from the grid's right edge (its scroll bar excluded).
struct TRowSpot {
  int X, Y;
};
constexpr TRowSpot kUpdateButton{60, 30};
constexpr TRowSpot kHideLink{20, 50};

void ClickFirstRow(HWND main, TRowSpot spot) {
  HWND grid = FindChild(main, L"ts6SgDrvList");
  ASSERT_NE(grid, nullptr);
  RECT client;
  GetClientRect(grid, &client);
  ClickAt(grid, client.right - 165 + spot.X, spot.Y);
}

bool WaitForRescan(TMainProgram& p) {
  WaitFor([&] { return Visible(p.Main(), L"TabSheet5"); }, 20000);
  return WaitFor([&] { return Visible(p.Main(), L"TabSheet6") || Visible(p.Main(), L"TabSheet4"); }, 300000);
}

class ShippedPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Bench().MainExe.empty());
    ASSERT_FALSE(Shipped().Settings.AppSettingsKey.empty()) << "the constants of the shipped program";
  }
  test::TProcessResult Cli(const std::wstring& args) {
    return test::RunProcess(L"\"" + Bench().CliExe + L"\" " + args);
  }
};

TEST_F(ShippedPrograms, AHiddenOfferStaysHiddenAfterANewStart) {
  const auto fixture = FixtureDevices();
  THiddenOffers hidden(Shipped().Store);
  ASSERT_TRUE(hidden.List().empty()) << "a fresh machine hides nothing";
  int before = 0;
  std::wstring uid;
  {
    TMainProgram p;
    ASSERT_TRUE(p.Start());
    ASSERT_TRUE(p.Scan());
    before = p.OfferCount();
    ASSERT_GE(before, 2);
    ClickFirstRow(p.Main(), kHideLink);
    ASSERT_TRUE(WaitFor([&] { return hidden.List().size() == 1; }, 20000));
    uid = hidden.List()[0].DeviceUID;
    EXPECT_EQ(fixture.count(Upper(uid)), 1u) << WideToUtf8(uid);
    EXPECT_TRUE(WaitFor([&] { return p.OfferCount() == before - 1; }, 5000)) << p.OfferCount();
    Shot(p.Main(), L"hidden");
    EXPECT_TRUE(p.Exit());
  }
  TMainProgram again;
  ASSERT_TRUE(again.Start());
  ASSERT_TRUE(again.Scan());
  EXPECT_EQ(again.OfferCount(), before - 1);
  Shot(again.Main(), L"hidden-after-new-start");
  EXPECT_TRUE(again.Exit());
  // The command line reads the same hidden offer.
  test::TProcessResult r = Cli(L"hidden");
  EXPECT_NE(r.Output.find(WideToUtf8(uid)), std::string::npos) << r.Output;
}

TEST_F(ShippedPrograms, APartnerToolIsDownloadedCheckedAndStarted) {
  const TSettings& s = Shipped().Settings;
  const std::wstring uninstall = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + s.DTool1GUID;
  auto installed = [&] {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, uninstall.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  };
  ASSERT_FALSE(s.DTool1GUID.empty());
  ASSERT_FALSE(installed());
  const std::wstring tools = Shipped().Vars.PTmpDir + L"tools";

  TMainProgram p;
  ASSERT_TRUE(p.Start());
  ASSERT_TRUE(p.OpenPage(4, L"TabSheet3"));
  HWND page = FindChild(p.Main(), L"TabSheet3");
  const std::wstring statusBefore = LabelTexts(page);
  HWND button = TopButton(page);
  ASSERT_NE(button, nullptr);
  Press(button);
  // The stub installer the service serves records itself as installed when it runs.
  EXPECT_TRUE(WaitFor(installed, 60000));
  // The page reads the tool's state each time it is shown; it is shown again until it tells,
  // for a while (on a loaded machine one showing right after the record appeared still read
  // "Not installed" once).
  std::wstring statusAfter = statusBefore;
  EXPECT_TRUE(WaitFor([&] {
    if (!p.OpenPage(2, L"TabSheet7") || !p.OpenPage(4, L"TabSheet3")) return false;
    statusAfter = LabelTexts(page);
    return statusAfter != statusBefore;
  }, 20000)) << "the tool is not shown as installed: " << WideToUtf8(statusAfter);
  Shot(p.Main(), L"tools");

  // What ran is what the program checked: the download matches the size and digest it carries.
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW((tools + L"\\*.exe").c_str(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << "no installer in " << WideToUtf8(tools);
  FindClose(h);
  const std::wstring file = tools + L"\\" + d.cFileName;
  EXPECT_EQ(std::to_wstring(test::ReadFileBytes(file).size()), s.DTool1Size);
  EXPECT_EQ(Upper(MD5DigestToStr(MD5File(file))), Upper(s.DTool1MD5));
  EXPECT_TRUE(p.Exit());
}

TEST_F(ShippedPrograms, UpdateDriverOnOneRowThenUpdateAllRunTheProgramsOwnHelper) {
  const auto fixture = FixtureDevices();
  const TShipped& m = Shipped();
  TMainProgram p;
  ASSERT_TRUE(p.Start());
  ASSERT_TRUE(p.Scan());
  ASSERT_GE(p.OfferCount(), 2);
  Shot(p.Main(), L"results");

  ClickFirstRow(p.Main(), kUpdateButton);
  std::wstring text;
  HWND box = p.WaitMessage(300000, &text);
  ASSERT_NE(box, nullptr) << "no message after the install";
  Shot(box, L"install-one-done");
  std::vector<TReportLine> report = InstalledByReport();
  ASSERT_EQ(report.size(), 1u) << WideToUtf8(text);
  const std::wstring uid = report[0].UID;
  EXPECT_EQ(report[0].Result, L"SUCCESS (0)") << WideToUtf8(text);
  EXPECT_EQ(report[0].NeedReboot, L"0");
  EXPECT_NE(RegList1_FindItem(m.Installed, uid).find(L"SUCCESS (0)"), std::wstring::npos);

  // The helper ran from the program's own resources: the files it wrote are the build's helpers,
  // and they were given the device's hardware id and the INF unpacked for it. Under Wine every
  // user is an administrator, so all of it lies in the administrators' work folder.
  EXPECT_EQ(test::ReadFileBytes(HelperFolder(m.Vars, true) + L"devput32.exe"), test::ReadFileBytes(Bench().Helper32));
  EXPECT_EQ(test::ReadFileBytes(HelperFolder(m.Vars, true) + L"devput64.exe"), test::ReadFileBytes(Bench().Helper64));
  const std::string log = test::ReadFileBytes(HelperLogPath(m.Vars, true));
  const std::wstring hwid = Upper(AnsiToWide(HelperLogValue(log, "<hardwareid>")));
  const std::wstring inf = AnsiToWide(HelperLogValue(log, "<inf_full_path>"));
  ASSERT_EQ(fixture.count(Upper(uid)), 1u) << WideToUtf8(uid);
  const auto& ids = fixture.at(Upper(uid));
  EXPECT_NE(std::find(ids.begin(), ids.end(), hwid), ids.end()) << log;
  const std::wstring unzip = m.Vars.WorkDir + L"drivers\\unzip\\";
  EXPECT_EQ(Upper(inf.substr(0, unzip.size())), Upper(unzip)) << log;
  EXPECT_EQ(Upper(inf.substr(inf.size() > 4 ? inf.size() - 4 : 0)), L".INF") << log;
  EXPECT_TRUE(test::FileExists(inf)) << log;
  EXPECT_NE(log.find("Success touch file"), std::string::npos) << log;
  ASSERT_TRUE(p.Ok(box));

  // The program scans again after an install; "Update all" then installs every offer shown.
  ASSERT_TRUE(WaitForRescan(p));
  const int offers = p.OfferCount();
  ASSERT_GE(offers, 1);
  Press(TopButton(FindChild(p.Main(), L"TabSheet6")));
  box = p.WaitMessage(600000, &text);
  ASSERT_NE(box, nullptr) << "no message after installing all";
  Shot(box, L"install-all-done");
  report = InstalledByReport();
  EXPECT_EQ(static_cast<int>(report.size()), offers) << WideToUtf8(text);
  // An offer hidden earlier in the session is not installed with the rest.
  for (const THiddenOffer& h : THiddenOffers(m.Store).List())
    for (const TReportLine& line : report) EXPECT_NE(Upper(line.UID), Upper(h.DeviceUID));
  for (const TReportLine& line : report) {
    EXPECT_EQ(line.Result, L"SUCCESS (0)") << WideToUtf8(line.UID);
    EXPECT_EQ(fixture.count(Upper(line.UID)), 1u) << WideToUtf8(line.UID);
    EXPECT_NE(RegList1_FindItem(m.Installed, line.UID).find(L"SUCCESS (0)"), std::wstring::npos) << WideToUtf8(line.UID);
  }
  ASSERT_TRUE(p.Ok(box));
  WaitForRescan(p);
  EXPECT_TRUE(p.Exit());
}

TEST_F(ShippedPrograms, BackUpNowIntoATypedFolderThenARestoreDryRunListsItsDevices) {
  // A folder that does not exist yet, typed as a full path: the program makes it.
  const std::wstring dir = Shipped().Vars.TmpDir + L"e2e backups\\today";
  test::DeleteTree(Shipped().Vars.TmpDir + L"e2e backups");

  TMainProgram p;
  ASSERT_TRUE(p.Start());
  ASSERT_TRUE(p.OpenPage(3, L"TabSheet2"));
  Press(TopButton(FindChild(p.Main(), L"TabSheet2")));
  HWND chooser = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (chooser = FindTopWindow(p.Pid(), L"#32770")) != nullptr; }, 30000));
  Sleep(500);
  HWND edit = FindChild(chooser, nullptr, L"Edit");
  ASSERT_NE(edit, nullptr) << "the folder chooser has no box to type a path into";
  TypeInto(edit, dir);
  Shot(chooser, L"backup-chooser");
  Press(GetDlgItem(chooser, IDOK));

  std::wstring text;
  HWND box = p.WaitMessage(600000, &text);
  ASSERT_NE(box, nullptr);
  Shot(box, L"backup-done");
  EXPECT_NE(Upper(text).find(Upper(dir)), std::wstring::npos) << WideToUtf8(text);
  ASSERT_TRUE(p.Ok(box));
  EXPECT_TRUE(p.Exit());

  // What a restore would put back: present devices (the fixture's, and Wine's own few), a
  // fixture device with one of its own hardware ids, each with the INF saved in this backup.
  ASSERT_FALSE(Folders(dir).empty());
  test::TProcessResult r = Cli(L"restore \"" + dir + L"\" --dry-run");
  EXPECT_EQ(r.ExitCode, 0u) << r.Output;
  const auto fixture = FixtureDevices();
  std::set<std::wstring> listed;
  std::wstring device;
  int blocks = 0;
  std::istringstream lines(r.Output);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::wstring text = Utf8ToWide(line);
    if (text.compare(0, 15, L"would install: ") == 0) ++blocks;
    if (text.compare(0, 9, L"  device ") == 0) {
      device = Upper(text.substr(9, text.find(L' ', 9) - 9));
      listed.insert(device);
    } else if (text.compare(0, 14, L"  hardware id ") == 0 && fixture.count(device)) {
      const auto& ids = fixture.at(device);
      EXPECT_NE(std::find(ids.begin(), ids.end(), Upper(text.substr(14))), ids.end()) << line;
    } else if (text.compare(0, 6, L"  INF ") == 0) {
      EXPECT_EQ(Upper(text.substr(6, dir.size() + 1)), Upper(dir + L"\\")) << line;
    }
  }
  EXPECT_GE(blocks, 1) << r.Output;
  EXPECT_NE(r.Output.find(std::to_string(blocks) + " device(s) to restore (dry run)."), std::string::npos) << r.Output;

  // The drivers the program installed earlier in this session are in the backup: every device
  // Windows now runs with a driver key is one a restore would put back.
  std::vector<std::wstring> rows;
  RegList1_GetAvailableDevUID(Shipped().Installed, rows);
  int bound = 0;
  for (const std::wstring& row : rows) {
    const std::wstring uid = row.substr(0, row.find(L"###"));
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (L"System\\CurrentControlSet\\Enum\\" + uid).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
      continue;
    const bool hasDriver = RegQueryValueExW(key, L"Driver", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    if (!hasDriver) continue;
    ++bound;
    EXPECT_EQ(listed.count(Upper(uid)), 1u) << WideToUtf8(uid);
  }
  EXPECT_GE(bound, 1);
}

}  // namespace
}  // namespace zel::e2e
