// The catalog signature under Wine's crypt32: each fixture package's catalog was signed at build
// time by the test PKI, whose root only the fixture import made trusted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/win/CatalogTrust.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

std::vector<unsigned char> Catalog(const wchar_t* fixtureCase) {
  std::wstring dir = test::EnvPath(L"ZEL_VERIFY_FIXTURES");
  std::string bytes = test::ReadFileBytes(dir + L"\\" + fixtureCase + L"\\zelfix.cat");
  return {bytes.begin(), bytes.end()};
}

const char* Name(TSignatureVerdict v) {
  switch (v) {
    case TSignatureVerdict::Good: return "Good";
    case TSignatureVerdict::BadSignature: return "BadSignature";
    case TSignatureVerdict::Untrusted: return "Untrusted";
    case TSignatureVerdict::Expired: return "Expired";
  }
  return "?";
}

struct TCase {
  const wchar_t* Fixture;
  TSignatureVerdict Verdict;
  const wchar_t* Signer;
};

TEST(CatalogTrust, JudgesEachSignedFixtureLikeItsReadme) {
  ASSERT_FALSE(test::EnvPath(L"ZEL_VERIFY_FIXTURES").empty());
  const TCase cases[] = {
      {L"good", TSignatureVerdict::Good, L"Zelmarine Test Driver Signing"},
      {L"good-sha256", TSignatureVerdict::Good, L"Zelmarine Test Driver Signing"},
      // Expired in 2022, but the timestamp authority dates the signature 2021-03-01.
      {L"expired-timestamped", TSignatureVerdict::Good, L"Zelmarine Test Expired Signing"},
      {L"expired-no-timestamp", TSignatureVerdict::Expired, L"Zelmarine Test Expired Signing"},
      // A timestamp proves nothing unless it countersigns this very signature, and is trusted.
      {L"timestamp-elsewhere", TSignatureVerdict::Expired, L"Zelmarine Test Expired Signing"},
      {L"timestamp-untrusted", TSignatureVerdict::Expired, L"Zelmarine Test Expired Signing"},
      {L"catalog-tampered", TSignatureVerdict::BadSignature, L"Zelmarine Test Driver Signing"},
      {L"untrusted", TSignatureVerdict::Untrusted, L"Zelmarine Stranger Signing"},
      // A valid chain, but the certificate is for web servers, not for code.
      {L"wrong-use", TSignatureVerdict::BadSignature, L"Zelmarine Test Server"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.Fixture, c.Fixture + wcslen(c.Fixture)));
    TSignatureCheck check = CheckCatalogSignature(Catalog(c.Fixture));
    EXPECT_STREQ(Name(c.Verdict), Name(check.Verdict))
        << std::string(check.Detail.begin(), check.Detail.end());
    EXPECT_EQ(std::wstring(c.Signer), check.Signer);
    EXPECT_EQ(c.Verdict == TSignatureVerdict::Good, check.Detail.empty());
  }
}

TEST(CatalogTrust, RefusesWhatIsNoSignedCatalog) {
  std::vector<unsigned char> good = Catalog(L"good");
  std::vector<unsigned char> cut(good.begin(), good.begin() + good.size() / 2);
  std::string inf = test::ReadFileBytes(test::EnvPath(L"ZEL_VERIFY_FIXTURES") + L"\\good\\zelfix.inf");
  const std::vector<unsigned char> inputs[] = {{}, cut, {inf.begin(), inf.end()}};
  for (const auto& input : inputs) {
    TSignatureCheck check = CheckCatalogSignature(input);
    EXPECT_EQ(TSignatureVerdict::BadSignature, check.Verdict);
    EXPECT_TRUE(check.Signer.empty());
    EXPECT_FALSE(check.Detail.empty());
  }
}

}  // namespace
}  // namespace zel
