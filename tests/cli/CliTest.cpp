// zelcli as a script sees it: exit codes and output, against the reference service.
#include <gtest/gtest.h>

#include "core/ExitCodes.h"
#include "tests/service/ForwardingProxy.h"
#include "tests/service/LocalHttpServer.h"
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
      {"", L"scan --help", "", 0, "Usage: zelcli scan [--silent] [--dbg12] [--service URL]"},
      // Bad arguments stop before anything runs.
      {"", L"scan --service", "", 2, "option --service needs a value (URL)"},
      {"", L"scan --service --silent", "", 2, "option --service needs a value (URL)"},
      {"", L"scan --silnet", "", 2, "unknown option \"--silnet\" for scan"},
      {"", L"scan --service 127.0.0.1:9", "", 2, "is not an http:// or https:// address"},
      {"", L"inventory --service " + FUrl, "", 2, "unknown option \"--service\" for inventory"},
      {"", L"inventory now", "", 2, "unexpected argument \"now\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.args.begin(), c.args.end()));
    Faults(c.faults);
    test::TProcessResult r = Run(c.args, c.input);
    EXPECT_EQ(r.ExitCode, c.code) << r.Output;
    EXPECT_NE(r.Output.find(c.text), std::string::npos) << r.Output;
  }
}

TEST_F(Cli, HelpListsEveryOptionAndEveryExitCode) {
  test::TProcessResult r = Run(L"--help");
  EXPECT_EQ(r.ExitCode, 0u);
  for (const char* option : {"--silent", "--dbg12", "--service URL"})
    EXPECT_NE(r.Output.find(option), std::string::npos) << option;
  for (int code = kExitOk; code <= kExitNeedAdmin; ++code) {
    std::wstring text = ExitCodeText(code);
    std::string line = "  " + std::to_string(code) + "  " + std::string(text.begin(), text.end());
    EXPECT_NE(r.Output.find(line), std::string::npos) << line;
  }
}

TEST_F(Cli, SummaryAndExitCodeAgreeOnAnOfferWithoutDate) {
  // A service whose only offer has no date: still an offer.
  const std::string answer =
      "<answer>\r\n<header>\r\n<errcode>0</errcode>\r\n<dage>30</dage>\r\n</header>\r\n"
      "<devlist>\r\n<dev>\r\n<id>1</id><date></date><vers>2.0</vers><vendor>V</vendor>"
      "<iddrv>5</iddrv><hwid>X</hwid><inffile>a.inf</inffile>"
      "<url>http://127.0.0.1:9/files/a.zip</url><fsize>10</fsize>"
      "<fhash>00112233445566778899AABBCCDDEEFF</fhash><rank>00000001</rank><sorder>1</sorder>"
      "<iorder>10</iorder>\r\n</dev>\r\n</devlist>\r\n</answer>\r\n";
  test::TLocalHttpServer server(
      [&](const test::TServedRequest&) { return test::HttpReply(200, "OK", answer); });
  test::TProcessResult r = Run(L"scan --silent --service " + server.URL(L""));
  EXPECT_EQ(r.ExitCode, 1u) << r.Output;
  EXPECT_NE(r.Output.find("1 newer driver(s) offered."), std::string::npos) << r.Output;
  EXPECT_NE(r.Output.find("(no date)"), std::string::npos) << r.Output;
  EXPECT_EQ(r.Output.find("up to date"), std::string::npos) << r.Output;
}

TEST_F(Cli, InventoryListsFactsAndDevices) {
  test::TProcessResult r = Run(L"inventory");
  EXPECT_EQ(r.ExitCode, 0u) << r.Output;
  EXPECT_NE(r.Output.find("ACPI\\PNP0303"), std::string::npos) << r.Output.substr(0, 2000);
}

TEST_F(Cli, InventoryNamesWindows10UnderTheWin10Setting) {
  // Without its compatibility manifest the program would be told 6.2, "Windows 8".
  const wchar_t* key = L"Software\\Wine\\AppDefaults\\zelcli.exe";
  HKEY k;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k,
                            nullptr),
            ERROR_SUCCESS);
  const wchar_t version[] = L"win10";
  RegSetValueExW(k, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                 sizeof(version));
  RegCloseKey(k);
  test::TProcessResult r = Run(L"inventory");
  RegDeleteKeyW(HKEY_CURRENT_USER, key);
  EXPECT_EQ(r.ExitCode, 0u) << r.Output.substr(0, 2000);
  EXPECT_NE(r.Output.find("Windows 10"), std::string::npos) << r.Output.substr(0, 2000);
  EXPECT_EQ(r.Output.find("Windows 8"), std::string::npos) << r.Output.substr(0, 2000);
}

// The device id printed under offer number n of a scan's output; empty when there is none.
std::string OfferDevice(const std::string& output, int n) {
  size_t at = output.find("\n" + std::to_string(n) + ". ");
  if (at == std::string::npos) return "";
  at = output.find("   device:    ", at);
  if (at == std::string::npos) return "";
  at += 14;
  return output.substr(at, output.find('\r', at) - at);
}

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Hidden offers live in the program's settings key, shared by every zelcli run of the prefix.
class CliHidden : public Cli {
 protected:
  void SetUp() override {
    Cli::SetUp();
    ASSERT_EQ(Run(L"unhide --all").ExitCode, 0u);
  }
  void TearDown() override {
    Run(L"unhide --all");
    Cli::TearDown();
  }
};

TEST_F(CliHidden, HiddenOfferIsMarkedListedAndOfferedAgainWhenItChanges) {
  std::string version = "2.0";
  std::string date = "2020-01-01";
  test::TLocalHttpServer server([&](const test::TServedRequest&) {
    const std::string answer =
        "<answer>\r\n<header>\r\n<errcode>0</errcode>\r\n</header>\r\n<devlist>\r\n<dev>\r\n"
        "<id>1</id><date>" + date + "</date><vers>" + version + "</vers><vendor>V</vendor>"
        "<iddrv>5</iddrv><hwid>X</hwid><inffile>a.inf</inffile>"
        "<url>http://127.0.0.1:9/files/a.zip</url><fsize>10</fsize>"
        "<fhash>00112233445566778899AABBCCDDEEFF</fhash><rank>00000001</rank><sorder>1</sorder>"
        "<iorder>10</iorder>\r\n</dev>\r\n</devlist>\r\n</answer>\r\n";
    return test::HttpReply(200, "OK", answer);
  });
  const std::wstring service = L" --silent --service " + server.URL(L"");
  test::TProcessResult r = Run(L"scan" + service);
  ASSERT_EQ(r.ExitCode, 1u) << r.Output;
  const std::string uid = OfferDevice(r.Output, 1);
  ASSERT_FALSE(uid.empty()) << r.Output;

  r = Run(L"hide --device \"" + Wide(uid) + L"\"" + service);
  EXPECT_EQ(r.ExitCode, 0u) << r.Output;
  EXPECT_NE(r.Output.find("Hidden: "), std::string::npos) << r.Output;

  // Every later process sees it: listed as hidden, not counted, exit code 0.
  r = Run(L"scan" + service);
  EXPECT_EQ(r.ExitCode, 0u) << r.Output;
  EXPECT_NE(r.Output.find("  [hidden]\r\n   device:    " + uid), std::string::npos) << r.Output;
  EXPECT_NE(r.Output.find("All drivers are up to date."), std::string::npos) << r.Output;
  EXPECT_NE(r.Output.find("1 hidden offer(s) not counted"), std::string::npos) << r.Output;
  r = Run(L"hidden");
  EXPECT_EQ(r.ExitCode, 0u);
  EXPECT_NE(r.Output.find("   device:    " + uid + "\r\n   hidden:    2.0 2020-01-01"),
            std::string::npos)
      << r.Output;

  // A newer version, or another date, is offered again.
  for (auto change : {std::make_pair("2.1", "2020-01-01"), std::make_pair("2.0", "2020-03-01")}) {
    version = change.first;
    date = change.second;
    r = Run(L"scan" + service);
    EXPECT_EQ(r.ExitCode, 1u) << r.Output;
    EXPECT_EQ(r.Output.find("[hidden]"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("1 newer driver(s) offered."), std::string::npos) << r.Output;
  }

  // Brought back by hand.
  version = "2.0";
  date = "2020-01-01";
  EXPECT_EQ(Run(L"scan" + service).ExitCode, 0u);
  r = Run(L"unhide --device \"" + Wide(uid) + L"\"");
  EXPECT_EQ(r.ExitCode, 0u) << r.Output;
  EXPECT_EQ(Run(L"scan" + service).ExitCode, 1u);
  r = Run(L"hidden");
  EXPECT_NE(r.Output.find("No hidden offers."), std::string::npos) << r.Output;
}

TEST_F(CliHidden, MistakesAreRefused) {
  struct Case {
    std::wstring args;
    DWORD code;
    const char* text;
  } cases[] = {
      {L"hide --service " + FUrl, 2, "hide needs --device UID"},
      {L"unhide", 2, "either --device UID or --all"},
      {L"unhide --all --device X", 2, "either --device UID or --all"},
      {L"unhide --device NO\\SUCH\\DEVICE", 2, "no hidden offer for the device"},
      {L"hide --silent --device NO\\SUCH\\DEVICE --service " + FUrl, 2,
       "no update is offered for the device \"NO\\SUCH\\DEVICE\""},
      {L"hidden --all", 2, "unknown option"},
      {L"scan --proxy 127.0.0.1", 2, "is not a proxy address HOST:PORT"},
      {L"scan --proxy a;http=b:1", 2, "is not a proxy address HOST:PORT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.args.begin(), c.args.end()));
    test::TProcessResult r = Run(c.args);
    EXPECT_EQ(r.ExitCode, c.code) << r.Output;
    EXPECT_NE(r.Output.find(c.text), std::string::npos) << r.Output;
  }
}

TEST_F(Cli, ScanGoesThroughTheProxyGivenForTheRun) {
  test::TForwardingProxy proxy;
  test::TProcessResult r = Run(L"scan --silent --service " + FUrl + L" --proxy " + proxy.Address());
  EXPECT_EQ(r.ExitCode, 1u) << r.Output;
  EXPECT_NE(r.Output.find("newer driver(s) offered."), std::string::npos) << r.Output;
  EXPECT_EQ(proxy.Forwarded(), 1);

  // A proxy that is not there: the service cannot be reached (end of input cancels).
  r = Run(L"scan --service " + FUrl + L" --proxy 127.0.0.1:" +
          std::to_wstring(test::TLocalHttpServer::FreePort()));
  EXPECT_EQ(r.ExitCode, 3u) << r.Output;
  EXPECT_NE(r.Output.find("could not be reached"), std::string::npos) << r.Output;
}

}  // namespace
}  // namespace zel
