// "zelcli install" on the fixture machine against the reference driver service, with the real
// helpers. Wine's install call always succeeds, so the test also reads what the helper was
// given (its log) and what the report says.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <sstream>

#include "core/SysVars.h"
#include "install/HelperRun.h"
#include "tests/install/PlantDll.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

class CliInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    FExe = test::EnvPath(L"ZEL_CLI");
    FState = test::EnvPath(L"ZEL_REFSERVICE_STATE");
    ASSERT_FALSE(FExe.empty());
    wchar_t url[256] = L"";
    GetEnvironmentVariableW(L"ZEL_REFSERVICE_URL", url, 256);
    FUrl = url;
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    FPTmp = std::wstring(tmp) + L"zel\\";
    Faults("");
  }
  // A hidden offer must not outlive the test: the settings key is the one every later window and
  // command test scans with. "unhide" takes no service options.
  void TearDown() override {
    Faults("");
    std::string none;
    test::RunProcess(L"\"" + FExe + L"\" unhide --all", L"", &none);
  }
  void Faults(const std::string& text) { test::WriteFileBytes(FState + L"\\faults", text); }
  test::TProcessResult Run(const std::wstring& args) {
    std::string none;
    return test::RunProcess(L"\"" + FExe + L"\" " + args + L" --silent --service " + FUrl, L"",
                            &none);
  }

  // The administrators' work folder, as the system names the common application data folder.
  static std::wstring WorkRoot() {
    wchar_t common[MAX_PATH] = L"";
    SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, common);
    return std::wstring(common) + L"\\Zelmarine\\work\\";
  }

  std::wstring FExe, FState, FUrl, FPTmp;
};

// One chipset device's offer is hidden: the chipset devices share one package, and "--all" must
// neither install the hidden one nor report it as left uninstalled while its archive serves the
// others.
TEST_F(CliInstall, InstallsEveryShownOfferThenOneDeviceByItsId) {
  DeleteFileW((FPTmp + L"instreport.txt").c_str());
  test::TProcessResult scan = Run(L"scan");
  std::string marker = "device:    ";
  size_t at = scan.Output.find(marker + "PCI\\VEN_8086&DEV_A291");
  ASSERT_NE(at, std::string::npos) << scan.Output;
  at += marker.size();
  std::string hidden = scan.Output.substr(at, scan.Output.find_first_of("\r\n", at) - at);
  ASSERT_EQ(Run(L"hide --device " + std::wstring(hidden.begin(), hidden.end())).ExitCode, 0u);
  test::TProcessResult r = Run(L"install --all");
  std::string none;
  ASSERT_EQ(test::RunProcess(L"\"" + FExe + L"\" unhide --all", L"", &none).ExitCode, 0u);
  ASSERT_EQ(r.ExitCode, 0u) << r.Output;
  EXPECT_EQ(r.Output.find("NOT INSTALLED"), std::string::npos) << r.Output;
  EXPECT_EQ(r.Output.find(hidden), std::string::npos) << r.Output;
  EXPECT_NE(r.Output.find("DEV_A290"), std::string::npos) << r.Output;
  EXPECT_NE(r.Output.find("Report: "), std::string::npos);
  // One line per device: its id, then the outcome word and code.
  std::istringstream lines(r.Output);
  std::string line, firstUid;
  int installed = 0;
  while (std::getline(lines, line)) {
    size_t at = line.find("  SUCCESS (0)");
    if (at == std::string::npos) continue;
    ++installed;
    if (firstUid.empty()) firstUid = line.substr(0, at);
  }
  EXPECT_GE(installed, 3) << r.Output;
  std::string report = test::ReadFileBytes(FPTmp + L"instreport.txt");
  EXPECT_NE(report.find("SysRestPoint Start code: "), std::string::npos);
  EXPECT_NE(report.find("DevInst: " + firstUid + ", RemIdDrv: "), std::string::npos) << report;
  // The real helper found the INF where the engine unpacked it.
  // Under Wine every user is an administrator: the helpers ran from the work folder.
  TSysVars vars;
  FillSysVars(vars);
  std::string helperLog = test::ReadFileBytes(HelperLogPath(vars, true));
  EXPECT_NE(helperLog.find("\\drivers\\unzip\\"), std::string::npos) << helperLog;
  // The checked INF stays held against writers while the helper runs: its touch check sees it.
  EXPECT_NE(helperLog.find("Touch file error: "), std::string::npos) << helperLog;

  r = Run(L"install --device " + std::wstring(firstUid.begin(), firstUid.end()));
  EXPECT_EQ(r.ExitCode, 0u) << r.Output;
  EXPECT_NE(r.Output.find(firstUid + "  SUCCESS (0)"), std::string::npos) << r.Output;

  r = Run(L"install --device NO\\SUCH\\DEVICE");
  EXPECT_EQ(r.ExitCode, 2u) << r.Output;
  r = Run(L"install");
  EXPECT_EQ(r.ExitCode, 2u) << r.Output;
}

TEST_F(CliInstall, BrokenDownloadsEndWithSomeDevicesFailed) {
  // Stale archives would hide the fault: start from nothing.
  test::DeleteTree(WorkRoot() + L"drivers");
  Faults("wrong_digest=1\n");
  // The service notices a changed faults file by its time stamp (whole seconds).
  Sleep(1100);
  test::TProcessResult r = Run(L"install --all");
  EXPECT_EQ(r.ExitCode, 6u) << r.Output;
  EXPECT_NE(r.Output.find("NOT INSTALLED"), std::string::npos) << r.Output;

  Faults("no_offers=1\n");
  Sleep(1100);
  r = Run(L"install --all");
  EXPECT_EQ(r.ExitCode, 0u) << r.Output;
  EXPECT_NE(r.Output.find("nothing to install"), std::string::npos) << r.Output;
}

// The helper runs with administrator rights: no DLL a user could have put in the user's own
// folders, or in the work folder before the run, is ever loaded by it.
TEST_F(CliInstall, APlantedNewdevIsNeverLoaded) {
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  test::TTempDir out;
  test::TPlantedNewdev plant({FPTmp + L"BinUtils", WorkRoot() + L"BinUtils", tmp},
                             out.File(L"loaded.txt"));
  ASSERT_EQ(plant.Planted().size(), 3u);
  // One device is enough (every helper run takes its real pause).
  test::TProcessResult scan = Run(L"scan");
  const std::string label = "device:    ";
  size_t at = scan.Output.find(label + "PCI\\VEN_8086&DEV_A290");
  ASSERT_NE(at, std::string::npos) << scan.Output;
  at += label.size();
  std::string uid = scan.Output.substr(at, scan.Output.find_first_of("\r\n", at) - at);
  test::TProcessResult r = Run(L"install --device " + std::wstring(uid.begin(), uid.end()));
  EXPECT_EQ(plant.Loaders(), "");
  EXPECT_EQ(r.ExitCode, 0u) << r.Output;
  EXPECT_NE(r.Output.find(uid + "  SUCCESS (0)"), std::string::npos) << r.Output;
}

}  // namespace
}  // namespace zel
