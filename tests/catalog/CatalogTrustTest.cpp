// The catalog signature under Wine's crypt32: each fixture package's catalog was signed at build
// time by the test PKI, whose root only the fixture import made trusted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/formats/TimeStampInfo.h"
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
      // The same with RFC 3161 tokens, as today's timestamp services give them.
      {L"expired-rfc3161", TSignatureVerdict::Good, L"Zelmarine Test Expired Signing"},
      {L"rfc3161-elsewhere", TSignatureVerdict::Expired, L"Zelmarine Test Expired Signing"},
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

namespace zel {
namespace {

// A TSTInfo as a timestamp authority writes it: version 1, policy 1.2.3.4, a SHA-1 imprint
// AB CD, serial 7, then the time given (GeneralizedTime).
std::string TstInfo(const std::string& time) {
  std::string body = std::string("\x02\x01\x01", 3) + std::string("\x06\x03\x2A\x03\x04", 5) +
                     std::string("\x30\x0F\x30\x09\x06\x05\x2B\x0E\x03\x02\x1A\x05\x00\x04\x02\xAB\xCD", 17) +
                     std::string("\x02\x01\x07", 3) + '\x18' + static_cast<char>(time.size()) + time;
  return '\x30' + std::string(1, static_cast<char>(body.size())) + body;
}

bool Parse(const std::string& der, TTimeStampInfo& info) {
  return ParseTimeStampInfo(reinterpret_cast<const std::uint8_t*>(der.data()), der.size(), info);
}

TEST(TimeStampInfo, ReadsTheImprintAndTheTime) {
  TTimeStampInfo info;
  ASSERT_TRUE(Parse(TstInfo("20210301123456.25Z"), info));
  EXPECT_EQ("1.3.14.3.2.26", info.HashOid);
  EXPECT_EQ((std::vector<std::uint8_t>{0xAB, 0xCD}), info.Imprint);
  EXPECT_EQ(2021, info.Year);
  EXPECT_EQ(3, info.Month);
  EXPECT_EQ(1, info.Day);
  EXPECT_EQ(12, info.Hour);
  EXPECT_EQ(34, info.Minute);
  EXPECT_EQ(56, info.Second);
}

TEST(TimeStampInfo, RefusesWhatIsNotOneWellFormedTstInfo) {
  TTimeStampInfo info;
  const std::string good = TstInfo("20210301000000Z");
  // Every cut of a good one, and the good one with a byte after it.
  for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(Parse(good.substr(0, n), info)) << n;
  EXPECT_FALSE(Parse(good + '\0', info));
  for (const char* time : {"20211301000000Z", "2021030100000Z", "20210301000000", "2021030100000aZ",
                           "20210301000000.Z", "20210301250000Z"})
    EXPECT_FALSE(Parse(TstInfo(time), info)) << time;
  std::string version2 = good;
  version2[4] = 2;
  EXPECT_FALSE(Parse(version2, info));
  // A length in long form that claims more than there is.
  EXPECT_FALSE(Parse(std::string("\x30\x84\x7F\xFF\xFF\xFF", 6) + good.substr(2), info));
}

}  // namespace
}  // namespace zel
