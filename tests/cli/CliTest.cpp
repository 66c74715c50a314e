// zelcli as a script sees it: exit codes and output, against the reference service.
#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace zel {
namespace {

class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    FExe = test::EnvPath(L"ZEL_CLI");
    FState = test::EnvPath(L"ZEL_REFSERVICE_STATE");
    ASSERT_FALSE(FExe.empty());
    ASSERT_FALSE(FState.empty());
    wchar_t url[256] = L"";
    GetEnvironmentVariableW(L"ZEL_REFSERVICE_URL", url, 256);
    FUrl = url;
    Faults("");
  }
  void TearDown() override { Faults(""); }
  void Faults(const std::string& text) { test::WriteFileBytes(FState + L"\\faults", text); }
  test::TProcessResult Run(const std::wstring& args, const std::string& input = "") {
    return test::RunProcess(L"\"" + FExe + L"\" " + args, L"", &input);
  }

  std::wstring FExe, FState, FUrl;
};

TEST_F(Cli, ScanPrintsOffersAndSaysUpdatesWereFound) {
  test::TProcessResult r = Run(L"scan --service " + FUrl);
  EXPECT_EQ(r.ExitCode, 1u) << r.Output;
  EXPECT_NE(r.Output.find("Searching for drivers..."), std::string::npos);
  EXPECT_NE(r.Output.find("1. "), std::string::npos) << r.Output;
  EXPECT_NE(r.Output.find("   offered:   "), std::string::npos);
  EXPECT_NE(r.Output.find("newer driver(s) offered."), std::string::npos);

  Faults("no_offers=1\n");
  r = Run(L"scan --silent --service " + FUrl);
  EXPECT_EQ(r.ExitCode, 0u) << r.Output;
  EXPECT_NE(r.Output.find("All drivers are up to date."), std::string::npos);
}

TEST_F(Cli, FailuresHaveTheirOwnExitCodes) {
  struct Case {
    const char* faults;
    std::wstring args;
    std::string input;
    DWORD code;
    const char* text;
  } cases[] = {
      // Nothing listens: the question is answered Retry, then Cancel.
      {"", L"scan --service http://127.0.0.1:9", "r\r\nc\r\n", 3, "could not be reached"},
      // End of input counts as Cancel.
      {"", L"scan --service http://127.0.0.1:9", "", 3, "Help with connection problems: "},
      {"errcode=111\nerrmsg=Unknown client\n", L"scan --service " + FUrl, "", 4,
       "answered with error 111 (0): Unknown client"},
      {"", L"frobnicate", "", 2, "unknown command"},
      {"", L"", "", 2, "Usage: zelcli"},
      {"", L"--help", "", 0, "Exit codes:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.args.begin(), c.args.end()));
    Faults(c.faults);
    test::TProcessResult r = Run(c.args, c.input);
    EXPECT_EQ(r.ExitCode, c.code) << r.Output;
    EXPECT_NE(r.Output.find(c.text), std::string::npos) << r.Output;
  }
}

TEST_F(Cli, InventoryListsFactsAndDevices) {
  test::TProcessResult r = Run(L"inventory");
  EXPECT_EQ(r.ExitCode, 0u) << r.Output;
  EXPECT_NE(r.Output.find("ACPI\\PNP0303"), std::string::npos) << r.Output.substr(0, 2000);
}

}  // namespace
}  // namespace zel
