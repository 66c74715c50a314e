// The package checks under Wine's real crypt32, on the signed fixture packages made at build
// time (tools/catalog): each row of their cases.tsv names a package, the system it is judged
// for, the offer, and the outcome.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "install/verify/PackageCheck.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

std::vector<std::vector<std::string>> Rows() {
  std::wstring dir = test::EnvPath(L"ZEL_VERIFY_FIXTURES");
  std::istringstream in(test::ReadFileBytes(dir + L"\\cases.tsv"));
  std::vector<std::vector<std::string>> rows;
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::vector<std::string> cells(1);
    for (char c : line) {
      if (c == '\t') cells.emplace_back();
      else cells.back() += c;
    }
    rows.push_back(cells);
  }
  return rows;
}

// The fixture device: its driver is 04/09/2020, 10.0.18362.31259 (the fixtures' README).
TVerifyRequest Request(const std::vector<std::string>& row) {
  TVerifyRequest r;
  r.InfPath = test::EnvPath(L"ZEL_VERIFY_FIXTURES") + L"\\" + Wide(row[0]) + L"\\zelfix.inf";
  r.HardwareId = Wide(row[2]);
  r.DeviceIds = {r.HardwareId + L"&REV_01", r.HardwareId, L"PCI\\VEN_10EC&DEV_5287",
                 L"PCI\\CC_FF00"};
  r.Target = {row[1] == "x86" ? L"x86" : L"amd64", 10, 0, 19045, 1};
  r.OfferDate = Wide(row[3]);
  r.OfferVersion = Wide(row[4]);
  r.InstalledDate = L"4-9-2020";
  r.InstalledVersion = L"10.0.18362.31259";
  return r;
}

TEST(VerifyTable, EveryFixturePackageGetsTheOutcomeItsRowNames) {
  std::vector<std::vector<std::string>> rows = Rows();
  ASSERT_FALSE(rows.empty()) << "no cases.tsv in ZEL_VERIFY_FIXTURES";
  for (const std::vector<std::string>& row : rows) {
    ASSERT_GE(row.size(), 6u);
    SCOPED_TRACE(row[0] + " on " + row[1] + ", offer " + row[3] + " " + row[4]);
    TVerifyOutcome o = VerifyPackage(Request(row));
    EXPECT_EQ(Narrow(VerdictReason(o.Verdict)), row[5]) << Narrow(o.Detail);
    if (o.Verified()) {
      EXPECT_EQ(o.Signer.rfind(L"Zelmarine Test ", 0), 0u) << Narrow(o.Signer);
    }
  }
}

// What was checked stays what gets installed: while the outcome lives, no file of the package
// can be opened for writing.
TEST(VerifyTable, AVerifiedPackageIsHeldAgainstWritersUntilItsOutcomeEnds) {
  std::vector<std::string> good = {"good", "any", "PCI\\VEN_10EC&DEV_5287&SUBSYS_50871458",
                                   "2024-05-02", "10.0.22621.31300", "verified"};
  std::wstring sys = test::EnvPath(L"ZEL_VERIFY_FIXTURES") + L"\\good\\zelfix.sys";
  auto writable = [&] {
    HANDLE h = CreateFileW(sys.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
  };
  {
    TVerifyOutcome o = VerifyPackage(Request(good));
    ASSERT_TRUE(o.Verified()) << Narrow(o.Detail);
    EXPECT_FALSE(writable());
  }
  EXPECT_TRUE(writable());
}

}  // namespace
}  // namespace zel
