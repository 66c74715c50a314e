// "zelcli verify" as a person runs it, against the fixture machine's card reader (driver
// 04/09/2020, 10.0.18362.31259) and the signed fixture packages.
#include <gtest/gtest.h>

#include "tests/install/ZipBuilder.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

// Device instance path given with --device in every run below, so each verdict is judged for this
// one device.
const wchar_t kReader[] = L"PCI\\VEN_10EC&DEV_5287&SUBSYS_50871458&REV_01\\3&11583659&0&E5";

// Runs the CLI found through ZEL_CLI with the verify subcommand. Only the executable path is
// quoted here, so callers must quote their own arguments.
test::TProcessResult Verify(const std::wstring& args) {
  return test::RunProcess(L"\"" + test::EnvPath(L"ZEL_CLI") + L"\" verify " + args);
}
// Full path of a fixture package folder under ZEL_VERIFY_FIXTURES, already in quotes so it can be
// appended to a command line as one argument.
std::wstring Fixture(const wchar_t* name) {
  return L"\"" + test::EnvPath(L"ZEL_VERIFY_FIXTURES") + L"\\" + name + L"\"";
}

// Each fixture must exit with the listed code and also print the listed text somewhere in its
// output. Every refusal exits 6, so only the text tells the refusals apart.
TEST(CliVerify, VerdictSignerAndExitCodeForEachKindOfPackage) {
  struct {
    const wchar_t* Args;
    uint32_t Exit;
    const char* Says;
  } cases[] = {
      {L"good", 0, "VERIFIED\r\nsigner: Zelmarine Test Driver Signing"},
      {L"good-sha256", 0, "signer: Zelmarine Test Driver Signing"},
      {L"pe-changed", 6, "NOT VERIFIED: file changed after signing"},
      {L"untrusted", 6, "NOT VERIFIED: bad signature"},
      {L"no-catalog", 6, "NOT VERIFIED: not signed"},
      {L"other-device", 6, "NOT VERIFIED: not for this device"},
      {L"older", 6, "NOT VERIFIED: not newer than installed"},
      {L"equal", 6, "NOT VERIFIED: not newer than installed"},
  };
  for (const auto& c : cases) {
    // Labels failures with the case name. Widening each wchar_t to char one by one is enough
    // because the names are ASCII.
    SCOPED_TRACE(std::string(c.Args, c.Args + wcslen(c.Args)));
    test::TProcessResult r = Verify(L"--device \"" + std::wstring(kReader) + L"\" " + Fixture(c.Args));
    EXPECT_EQ(r.ExitCode, c.Exit) << r.Output;
    EXPECT_NE(r.Output.find(c.Says), std::string::npos) << r.Output;
  }
  // Going back on purpose: an older package is judged on everything else.
  test::TProcessResult r =
      Verify(L"--allow-older --device \"" + std::wstring(kReader) + L"\" " + Fixture(L"older"));
  // This is the package that exited 6 in the loop. Exit 0 here shows that the age check was the
  // only thing failing it.
  EXPECT_EQ(r.ExitCode, 0u) << r.Output;
}

TEST(CliVerify, AnArchiveIsCheckedLikeItsFolderAndADamagedOneIsReportedAsSuch) {
  test::TTempDir dir;
  std::wstring fixture = test::EnvPath(L"ZEL_VERIFY_FIXTURES") + L"\\good\\";
  // The archive holds the good fixture's four files under a pkg/ folder, so the INF path reported
  // below has to include that folder.
  std::vector<test::TZipItem> items;
  for (const char* f : {"zelfix.inf", "zelfix.sys", "zelfix.dat", "zelfix.cat"})
    items.push_back({std::string("pkg/") + f,
                     test::ReadFileBytes(fixture + std::wstring(f, f + strlen(f)))});
  std::string zip = test::BuildZip(items);
  test::WriteFileBytes(dir.Path() + L"\\good.zip", zip);
  // Keeps only the first half of the archive bytes, a truncated zip rather than an altered one,
  // which must give exit 5.
  test::WriteFileBytes(dir.Path() + L"\\cut.zip", zip.substr(0, zip.size() / 2));
  std::wstring device = L"--device \"" + std::wstring(kReader) + L"\" ";
  test::TProcessResult r = Verify(device + L"\"" + dir.Path() + L"\\good.zip\"");
  EXPECT_EQ(r.ExitCode, 0u) << r.Output;
  // The INF is reported by its path inside the archive, with the zip's forward slash shown as a
  // backslash.
  EXPECT_NE(r.Output.find("INF pkg\\zelfix.inf"), std::string::npos) << r.Output;
  r = Verify(device + L"\"" + dir.Path() + L"\\cut.zip\"");
  EXPECT_EQ(r.ExitCode, 5u) << r.Output;
  // An unknown device, and below a missing package argument, both give exit 2. That is distinct
  // from the 5 of a damaged archive and the 6 of a refused package.
  r = Verify(L"--device \"PCI\\NO_SUCH_DEVICE\\0\" " + Fixture(L"good"));
  EXPECT_EQ(r.ExitCode, 2u) << r.Output;
  r = Verify(device);
  EXPECT_EQ(r.ExitCode, 2u) << r.Output;
}

}  // namespace
}  // namespace zel
