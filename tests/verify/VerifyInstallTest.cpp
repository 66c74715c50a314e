// The install engine with the real checks: a refused package never reaches the helper, its
// device's row says why, and the end message names the reason in the user's language.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "install/InstallThread.h"
#include "service/Digest.h"
#include "service/RegList.h"
#include "tests/install/ZipBuilder.h"
#include "tests/service/LocalHttpServer.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

// Hardware ID without the revision. Offer lists it first with &REV_01 and then alone, and also
// gives it as the ID the package is offered for.
const wchar_t kHwid[] = L"PCI\\VEN_10EC&DEV_5287&SUBSYS_50871458";

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }
// Test cipher for the installed-device list. XOR with a fixed byte undoes itself, so the same
// function serves both directions.
std::string Xor(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(c ^ 0x5A);
  return out;
}

// A fixture package as the service would serve it: its folder zipped.
std::string FixtureZip(const std::string& name) {
  std::wstring dir = test::EnvPath(L"ZEL_VERIFY_FIXTURES") + L"\\" +
                     std::wstring(name.begin(), name.end()) + L"\\";
  std::vector<test::TZipItem> items;
  for (const char* f : {"zelfix.inf", "zelfix.sys", "zelfix.dat", "zelfix.cat"}) {
    std::wstring path = dir + std::wstring(f, f + strlen(f));
    // A fixture folder that lacks some file gives an archive that lacks it too.
    if (test::FileExists(path)) items.push_back({f, test::ReadFileBytes(path)});
  }
  return test::BuildZip(items);
}

class VerifyInstall : public ::testing::Test {
 protected:
  VerifyInstall() {
    FVars.PTmpDir = FDir.Path() + L"\\";
    FVars.InstRepFile = FDir.Path() + L"\\instreport.txt";
    FEnv.DrvList = &FDevices;
    FEnv.Vars = &FVars;
    // The key includes the process id, so separate test processes do not share an installed list.
    // The destructor deletes the key.
    FEnv.Installed.SettingsKey =
        L"Software\\ZelmarineTests\\Verify" + std::to_wstring(GetCurrentProcessId());
    FEnv.Installed.Cipher = TListCipher{Xor, Xor};
    FEnv.Installed.TmpDir = FVars.PTmpDir;
    // The helper executable is the stub read from ZEL_STUB_HELPER. HelperCalls reads the log found
    // under BinUtils.
    std::string stub = test::ReadFileBytes(test::EnvPath(L"ZEL_STUB_HELPER"));
    FEnv.HelperBytes = [stub](const std::wstring&) { return stub; };
    // No waiting, no elevation, ample disk space and a restore point that reports status 0, so
    // only the package checks decide each device's outcome.
    FEnv.Pause = [](DWORD) {};
    FEnv.Elevated = [] { return false; };
    FEnv.FreeSpaceMB = [](const std::wstring&) { return int64_t(100000); };
    FEnv.RestorePoint = [](const TRestorePointCall&, TRestorePointStatus& s) {
      s.Status = 0;
      return true;
    };
    // Set in this process's environment, which child processes inherit.
    SetEnvironmentVariableW(L"ZEL_STUB_EXIT", L"0");
  }
  ~VerifyInstall() override { RegDeleteKeyW(HKEY_CURRENT_USER, FEnv.Installed.SettingsKey.c_str()); }

  // One device per fixture case, each offered its own archive; the installed driver and the
  // offer as the fixtures' README gives them.
  void Offer(const std::string& fixture, const std::wstring& offerDate = L"2024-05-02",
             const std::wstring& offerVersion = L"10.0.22621.31300") {
    // Each fixture is served at /<fixture>.zip, and the device ID embeds the fixture name so Row
    // can find its row.
    std::string path = "/" + fixture + ".zip";
    FFiles[path] = FixtureZip(fixture);
    TDrvRec d;
    d.DeviceUID = L"PCI\\FIX\\" + std::wstring(fixture.begin(), fixture.end());
    d.DevName = L"Reader " + std::wstring(fixture.begin(), fixture.end());
    d.HardwareID = std::wstring(kHwid) + L"&REV_01, " + kHwid;
    d.CompatibleIDS = L"PCI\\VEN_10EC&DEV_5287, PCI\\CC_FF00";
    d.DriverDate = L"4-9-2020";
    d.DriverVersion = L"10.0.18362.31259";
    d.nDriverDate = offerDate;
    d.nDriverVersion = offerVersion;
    d.URL = FServer.URL(std::wstring(path.begin(), path.end()));
    d.RemInfPath = L"zelfix.inf";
    d.RemHWID = kHwid;
    d.RemIDDrv = L"9";
    d.RemDrvRank = L"00000001";
    // Size and MD5 are computed from the exact bytes the server returns for this path, so they
    // match the download.
    d.RemFnSize = std::to_wstring(FFiles[path].size());
    d.RemFnHash = MD5DigestToStr(MD5Buffer(FFiles[path].data(), FFiles[path].size()));
    FDevices.Add(d);
  }

  // Waits for the worker to finish. It returns the thread object so tests can read ErrCode and
  // build the end message from it.
  std::unique_ptr<TDrvInstallThread> Run() {
    auto t = std::make_unique<TDrvInstallThread>(FEnv, FView);
    t->SavePath = FDir.Path() + L"\\drivers\\";
    t->DrvUnzippedPath = FDir.Path() + L"\\drivers\\unzip\\";
    t->Isx86System = false;
    t->Start();
    WaitForWorker(*t);
    EXPECT_EQ(t->FatalError, L"");
    return t;
  }
  std::string HelperCalls() {
    std::wstring p = FDir.Path() + L"\\BinUtils\\stub_calls.log";
    return test::FileExists(p) ? test::ReadFileBytes(p) : "";
  }
  // The installed-device list's row of a device, as the service will read it.
  std::string Row(const std::string& fixture) {
    // Matches a row that contains the fixture's device ID followed by '|', or a row that starts
    // with that ID.
    for (const std::wstring& r : ReadRegList(FEnv.Installed, kInstalledListName))
      if (Narrow(r).find("PCI\\FIX\\" + fixture + "|") != std::string::npos ||
          Narrow(r).find("PCI\\FIX\\" + fixture) == 0)
        return Narrow(r);
    return "";
  }

  test::TTempDir FDir;
  TSysVars FVars;
  TDrvList FDevices;
  TInstallEnv FEnv;
  std::map<std::string, std::string> FFiles;
  test::TLocalHttpServer FServer{[this](const test::TServedRequest& r) {
    // The path is the text after the four characters "GET " up to the next space. Paths not in
    // FFiles get a 404.
    std::string path = r.Head.substr(4, r.Head.find(' ', 4) - 4);
    auto it = FFiles.find(path);
    return it == FFiles.end() ? test::HttpReply(404, "Not Found", "")
                              : test::HttpReply(200, "OK", it->second);
  }};
  TNullInstallView FView;
};

TEST_F(VerifyInstall, OnlyTheGoodPackageReachesTheHelperAndEachRefusalSaysWhy) {
  struct {
    const char* Fixture;
    const char* Text;  // the row's text; empty for the one that installs
  } cases[] = {
      {"good", ""},
      {"pe-changed", "NOT VERIFIED: file changed after signing"},
      {"untrusted", "NOT VERIFIED: bad signature"},
      {"expired-no-timestamp", "NOT VERIFIED: bad signature"},
      {"no-catalog", "NOT VERIFIED: not signed"},
      {"other-device", "NOT VERIFIED: not for this device"},
      {"equal", "NOT VERIFIED: not newer than installed"},
  };
  for (const auto& c : cases) {
    // The equal case is offered the installed driver's own date and version, so it is not newer.
    // Every other case gets the default offer.
    if (std::string(c.Fixture) == "equal") Offer(c.Fixture, L"2020-04-09", L"10.0.18362.31259");
    else Offer(c.Fixture);
  }
  // Offered with a later date than the default that the good package verifies with. Its row must
  // say it differs from the offer.
  Offer("differs-from-offer", L"2024-06-01");

  auto t = Run();
  // The run as a whole reports kInstOk although most devices are refused. Refusals show only in
  // the rows and the end message.
  EXPECT_EQ(t->ErrCode, kInstOk);
  std::string calls = HelperCalls();
  // The helper ran once, for the good package's folder alone.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), '\n'), 1) << calls;
  EXPECT_NE(calls.find("unzip\\good\\zelfix.inf"), std::string::npos) << calls;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fixture);
    std::string row = Row(c.Fixture);
    if (*c.Text == 0) {
      EXPECT_NE(row.find("SUCCESS"), std::string::npos) << row;
    } else {
      EXPECT_NE(row.find(c.Text), std::string::npos) << row;
      // Every refused row carries this same number, whatever its reason text.
      EXPECT_NE(row.find("536871168"), std::string::npos) << row;
    }
  }
  EXPECT_NE(Row("differs-from-offer").find("NOT VERIFIED: differs from the offer"),
            std::string::npos);
  EXPECT_NE(test::ReadFileBytes(FVars.InstRepFile).find("Signer: Zelmarine Test Driver Signing"),
            std::string::npos);

  // The end message names every refused device with its reason in the user's language.
  TInstallMessage m = InstallOutcomeMessage(
      *t, [](const std::wstring& id) { return L"<" + id + L">"; });
  EXPECT_EQ(m.TextId, L"strrsInstSomeFailed");
  EXPECT_NE(m.Value.find(L"Reader no-catalog (<strrsNotVerifiedNotSigned>)"), std::wstring::npos)
      << Narrow(m.Value);
  EXPECT_NE(m.Value.find(L"Reader pe-changed (<strrsNotVerifiedFileChanged>)"),
            std::wstring::npos);
  // A device that installed is not listed among the failures.
  EXPECT_EQ(m.Value.find(L"Reader good"), std::wstring::npos);
}

// No catalog is a question, not a verdict: with consent (zelcli's --allow-unsigned, or a yes
// in the window) such a package installs; a catalog that fails is refused all the same.
TEST_F(VerifyInstall, ConsentInstallsPackagesWithoutACatalogButNeverBadOnes) {
  Offer("no-catalog");
  Offer("catalog-missing");
  Offer("file-changed");
  std::wstring asked;
  // Records the names asked about and consents. A later call would overwrite asked, so the
  // expected value is what the last question listed: both packages without a catalog, joined by
  // CRLF.
  FEnv.ConfirmUnsigned = [&](const std::wstring& names) {
    asked = names;
    return true;
  };
  auto t = Run();
  EXPECT_EQ(asked, L"Reader no-catalog\r\nReader catalog-missing");
  std::string calls = HelperCalls();
  EXPECT_NE(calls.find("unzip\\no-catalog\\"), std::string::npos) << calls;
  EXPECT_NE(calls.find("unzip\\catalog-missing\\"), std::string::npos) << calls;
  // Consent does not cover a package whose catalog fails: file-changed never reaches the helper.
  EXPECT_EQ(calls.find("unzip\\file-changed\\"), std::string::npos) << calls;
  EXPECT_NE(Row("file-changed").find("NOT VERIFIED: file changed after signing"),
            std::string::npos);
}

TEST_F(VerifyInstall, WithoutSomeoneToAskAPackageWithoutACatalogIsRefused) {
  // ConfirmUnsigned is left unset here, so there is no one to ask.
  Offer("no-catalog");
  auto t = Run();
  // No log at all means the helper never ran.
  EXPECT_EQ(HelperCalls(), "");
  EXPECT_NE(Row("no-catalog").find("NOT VERIFIED: not signed"), std::string::npos);
}

}  // namespace
}  // namespace zel
