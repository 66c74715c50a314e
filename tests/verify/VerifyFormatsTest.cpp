// The readings a package is judged by: hashes, driver dates and versions, the INF's models for
// a system, and the catalog's member list.
#include <gtest/gtest.h>

#include <string>

#include "install/backup/formats/InfText.h"
#include "install/verify/formats/CatalogMembers.h"
#include "install/verify/formats/DriverVer.h"
#include "install/verify/formats/FileHash.h"
#include "install/verify/formats/InfModels.h"
#include "install/verify/formats/Sha.h"
#include "tests/verify/DerBuilder.h"

namespace zel {
namespace {

using test::TBytes;

// The published test vectors; the 56-byte one makes the padding spill into a second block.
TEST(Sha, PublishedVectors) {
  // Expected digests are uppercase hex, the form HexUpper gives, so they compare as plain strings.
  struct {
    std::string In;
    const wchar_t* Sha1;
    const wchar_t* Sha256;
  } cases[] = {
      {"", L"DA39A3EE5E6B4B0D3255BFEF95601890AFD80709",
       L"E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
      {"abc", L"A9993E364706816ABA3E25717850C26C9CD0D89D",
       L"BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       L"84983E441C3BD26EBAAE4AA1F95129E5E54670F1",
       L"248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
      {std::string(1000000, 'a'), L"34AA973CD4C4DAA4F61EEB2BDBAD27316534016F",
       L"CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0"},
  };
  // Each case gets a fresh pair of hashers, and Final is called once on each.
  for (const auto& c : cases) {
    TSha1 s1;
    TSha256 s256;
    // Fed in uneven pieces, so the block buffering is exercised too.
    for (size_t i = 0; i < c.In.size(); i += 7) {
      // The last piece is shorter when the size is not a multiple of 7; for example, "abc" goes in
      // as one call of 3 bytes. The empty input makes no Update call, so Final alone must give the
      // empty-input digest.
      s1.Update(c.In.data() + i, std::min<size_t>(7, c.In.size() - i));
      s256.Update(c.In.data() + i, std::min<size_t>(7, c.In.size() - i));
    }
    // On failure the input size is printed instead of the input, because one case is a million
    // bytes.
    EXPECT_EQ(HexUpper(s1.Final()), c.Sha1) << c.In.size();
    EXPECT_EQ(HexUpper(s256.Final()), c.Sha256) << c.In.size();
  }
}

// Accepted forms are year-month-day with dashes, month/day/year with slashes and unpadded
// month-day-year with dashes, with spaces allowed around them. 02/29 is accepted in 2024 but
// refused in 2023, so the day is checked against the real month length. A slashed year-first date,
// a two-digit year, a fourth part and a non-digit are refused.
TEST(DriverVer, ParsesTheThreeDateFormsAndRefusesTheRest) {
  struct {
    const wchar_t* Text;
    bool Ok;
    int Y, M, D;
  } cases[] = {
      {L"2024-03-05", true, 2024, 3, 5},  {L"03/05/2024", true, 2024, 3, 5},
      {L"3-5-2024", true, 2024, 3, 5},    {L" 12/31/1999 ", true, 1999, 12, 31},
      {L"02/29/2024", true, 2024, 2, 29}, {L"02/29/2023", false, 0, 0, 0},
      {L"13/01/2024", false, 0, 0, 0},    {L"2024/03/05", false, 0, 0, 0},
      {L"03/05/24", false, 0, 0, 0},      {L"", false, 0, 0, 0},
      {L"03/05/2024/1", false, 0, 0, 0},  {L"0x/05/2024", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    TDriverDate d;
    // ASSERT stops at the first wrong accept or refuse, so d is only read for accepted dates. The
    // zeros of the refused cases are never compared.
    ASSERT_EQ(ParseDriverDate(c.Text, d), c.Ok) << c.Text;
    if (c.Ok) {
      // The extra parentheses keep the braced initializer's commas from splitting the macro's
      // arguments.
      EXPECT_TRUE((d == TDriverDate{c.Y, c.M, c.D})) << c.Text;
    }
  }
}

TEST(DriverVer, VersionPartsMissingAreZeroAndOverflowIsRefused) {
  TDriverVersion a, b;
  ASSERT_TRUE(ParseDriverVersion(L"10.2", a));
  ASSERT_TRUE(ParseDriverVersion(L"10.2.0.0", b));
  EXPECT_EQ(a.Compare(b), 0);
  for (const wchar_t* bad : {L"", L"1.2.3.4.5", L"65536", L"1..2", L"1.a", L"-1"})
    EXPECT_FALSE(ParseDriverVersion(bad, a)) << bad;
}

// Windows ranks by date first; the version only breaks a tie (11.0 of an older date loses).
TEST(DriverVer, RanksByDateThenVersion) {
  struct {
    const wchar_t* A;
    const wchar_t* B;
    int Order;
  } cases[] = {
      {L"05/01/2024,1.0.0.0", L"04/30/2024,9.9.9.9", 1},
      {L"05/01/2024,1.0.0.10", L"05/01/2024,1.0.0.9", 1},
      {L"05/01/2024,1.0", L"05/01/2024,1.0.0.0", 0},
      {L"05/01/2024", L"05/01/2024,0.0.0.1", -1},
      {L"01/01/2025 , 2.0 ", L"12/31/2024,11.0", 1},
  };
  for (const auto& c : cases) {
    TDriverVer a, b;
    ASSERT_TRUE(ParseInfDriverVer(c.A, a)) << c.A;
    ASSERT_TRUE(ParseInfDriverVer(c.B, b)) << c.B;
    EXPECT_EQ(a.Compare(b), c.Order) << c.A << " vs " << c.B;
    // Compare must be antisymmetric: swapping the operands flips the sign, and a 0 stays 0.
    EXPECT_EQ(b.Compare(a), -c.Order) << c.B << " vs " << c.A;
  }
  TDriverVer v;
  EXPECT_FALSE(ParseInfDriverVer(L"2024-05-01,1.0", v));  // not the INF's form
  // A version part that is not a number makes the whole value fail, not just the version.
  EXPECT_FALSE(ParseInfDriverVer(L"05/01/2024,1.x", v));
}

// The first maker lists decorated sections for each architecture, one amd64 section from a given
// build and one for 6.1. The second maker is undecorated. The RS3 section repeats its ID in lower
// case, and an inline ';' comment follows the x86 ID.
const wchar_t kInf[] =
    L"[Version]\r\nSignature=\"$WINDOWS NT$\"\r\n"
    L"[Manufacturer]\r\n"
    L"%Mfg%=Std,NTx86,NTamd64,NTamd64.10.0...16299,NTamd64.6.1,NTarm64\r\n"
    L"\"Old Maker\"=Legacy\r\n"
    L"[Std]\r\nd=I,PCI\\VEN_1&DEV_UNDEC\r\n"
    L"[Std.NTx86]\r\nd=I,PCI\\VEN_1&DEV_X86 ; the 32-bit part\r\n"
    L"[Std.NTamd64]\r\nd=I,PCI\\VEN_1&DEV_A64, PCI\\CC_0300\r\n"
    L"[Std.NTamd64.6.1]\r\nd=I,PCI\\VEN_1&DEV_WIN7\r\n"
    L"[Std.NTamd64.10.0...16299]\r\nd=I,PCI\\VEN_1&DEV_RS3\r\nd2=I2,pci\\ven_1&dev_rs3\r\n"
    L"[Std.NTarm64]\r\nd=I,PCI\\VEN_1&DEV_ARM\r\n"
    L"[Legacy]\r\nd=I,USB\\VID_9&PID_OLD\r\n";

// Each target sees exactly one models section of the decorated maker; the undecorated maker
// counts on 32-bit systems alone.
TEST(InfModels, ChoosesTheSectionWindowsWouldForEachSystem) {
  TInfText inf(kInf);
  struct {
    TInfTarget Target;
    std::vector<std::wstring> Ids;
  } cases[] = {
      {{L"x86", 5, 1, 2600, 1}, {L"PCI\\VEN_1&DEV_X86", L"USB\\VID_9&PID_OLD"}},
      {{L"x86", 10, 0, 19045, 1}, {L"PCI\\VEN_1&DEV_X86", L"USB\\VID_9&PID_OLD"}},
      {{L"amd64", 6, 0, 6002, 1}, {L"PCI\\VEN_1&DEV_A64", L"PCI\\CC_0300"}},
      {{L"amd64", 6, 1, 7601, 1}, {L"PCI\\VEN_1&DEV_WIN7"}},
      {{L"amd64", 10, 0, 15063, 1}, {L"PCI\\VEN_1&DEV_WIN7"}},
      {{L"amd64", 10, 0, 16299, 1}, {L"PCI\\VEN_1&DEV_RS3"}},
      {{L"arm64", 10, 0, 22631, 1}, {L"PCI\\VEN_1&DEV_ARM"}},
      {{L"ia64", 5, 2, 3790, 3}, {}},
  };
  // Traced results: both x86 targets get Std.NTx86 plus Legacy, never the undecorated Std. amd64
  // 6.0 is below 6.1, so it falls back to plain NTamd64 and gets both of its comma-separated IDs.
  // 6.1 and build 15063 get the 6.1 section. Build 16299 gets the build-decorated section, with
  // the lower-case duplicate merged away. ia64 matches nothing.
  for (const auto& c : cases)
    EXPECT_EQ(InfDeviceIds(inf, c.Target), c.Ids)
        << c.Target.Arch << " " << c.Target.Major << "." << c.Target.Minor << "."
        << c.Target.Build;
}

TEST(InfModels, OneArchitectureOnlyGivesNothingOnTheOther) {
  // Each INF names one maker; only the architecture in its decoration, or the lack of one,
  // differs.
  TInfText amd64Only(L"[Manufacturer]\r\nM=S,NTamd64\r\n[S.NTamd64]\r\nd=I,ROOT\\A\r\n");
  TInfText x86Only(L"[Manufacturer]\r\nM=S,NTx86\r\n[S.NTx86]\r\nd=I,ROOT\\B\r\n");
  TInfText plain(L"[Manufacturer]\r\nM=S\r\n[S]\r\nd=I,ROOT\\C\r\n");
  TInfTarget x86{L"x86", 10, 0, 19045, 1}, amd64{L"amd64", 10, 0, 19045, 1};
  EXPECT_TRUE(InfDeviceIds(amd64Only, x86).empty());
  EXPECT_EQ(InfDeviceIds(amd64Only, amd64), std::vector<std::wstring>{L"ROOT\\A"});
  EXPECT_TRUE(InfDeviceIds(x86Only, amd64).empty());
  EXPECT_EQ(InfDeviceIds(x86Only, x86), std::vector<std::wstring>{L"ROOT\\B"});
  // The undecorated maker applies on x86 but gives nothing on amd64.
  EXPECT_TRUE(InfDeviceIds(plain, amd64).empty());
  EXPECT_EQ(InfDeviceIds(plain, x86), std::vector<std::wstring>{L"ROOT\\C"});
}

TEST(InfModels, DecorationsOfOtherProductTypesAndMalformedOnesDoNotApply) {
  TInfTarget ws{L"amd64", 10, 0, 19045, 1};
  // The result is the maker's section name plus '.' plus the chosen decoration. A product-type
  // part of 3 does not apply to this target's last field of 1, so plain NTamd64 wins over it.
  EXPECT_EQ(ChooseModelsSection(L"S,NTamd64.10.0.3,NTamd64", ws), L"S.NTamd64");
  EXPECT_EQ(ChooseModelsSection(L"S,NTamd64.10.0.1,NTamd64", ws), L"S.NTamd64.10.0.1");
  // NT.6.0 has no architecture and applies, while NTamd64.x, with a version that is not a number,
  // is not chosen.
  EXPECT_EQ(ChooseModelsSection(L"S,NT.6.0,NTamd64.x", ws), L"S.NT.6.0");
  // A decoration newer than the target leaves no section, returned as an empty name.
  EXPECT_EQ(ChooseModelsSection(L"S,NTamd64.11.0", ws), L"");
}

TEST(CatalogMembers, ReadsDigestsFromTheAttributeOrTheTag) {
  TBytes sha1(20, 0xAB), sha256(32, 0x5C), other(20, 0x01);
  // Each catalog is built twice, plain and with the trust list wrapped in an octet string, and
  // both must read the same.
  for (bool cms : {false, true}) {
    TBytes cat = test::Catalog(test::Cat({test::Member(sha1, test::kSha1Oid),
                                          test::Member(sha256, test::kSha256Oid),
                                          test::Member(other, {}, false)}),
                               cms);
    TCatalogList list = ReadCatalogMembers(cat.data(), cat.size());
    ASSERT_TRUE(list.Ok) << std::string(list.Error.begin(), list.Error.end());
    ASSERT_EQ(list.Members.size(), 3u);
    std::wstring tag;
    for (int i = 0; i < 20; ++i) tag += L"AB";
    EXPECT_EQ(list.Members[0].Tag, tag);
    EXPECT_EQ(list.Members[0].Alg, TDigestAlg::Sha1);
    EXPECT_EQ(list.Members[0].Digest, sha1);
    EXPECT_EQ(list.Members[1].Alg, TDigestAlg::Sha256);
    EXPECT_EQ(list.Members[1].Digest, sha256);
    // The entry without the digest attribute is reported as SHA-1, with the bytes from its hex tag
    // as the digest.
    EXPECT_EQ(list.Members[2].Alg, TDigestAlg::Sha1);
    EXPECT_EQ(list.Members[2].Digest, other);

    // CatalogHasDigest takes a file's SHA-1 and SHA-256 together and checks each entry only
    // against the digest of that entry's algorithm.
    std::array<uint8_t, 20> s1;
    std::array<uint8_t, 32> s256;
    s1.fill(0xAB);
    s256.fill(0);
    // This matches the first entry through SHA-1, even though the SHA-256 passed is all zeros.
    EXPECT_TRUE(CatalogHasDigest(list, s1, s256));
    s1.fill(0x5C);  // a SHA-256 entry's bytes never match a SHA-1 digest
    EXPECT_FALSE(CatalogHasDigest(list, s1, s256));
    s256.fill(0x5C);
    // Now the second entry, the SHA-256 one, matches.
    EXPECT_TRUE(CatalogHasDigest(list, s1, s256));
  }
}

TEST(CatalogMembers, RefusesWhatIsNotStrictDer) {
  // A one-member catalog that reads Ok, so each mutation below is the only thing wrong with its
  // copy.
  TBytes good = test::Catalog(test::Member(TBytes(20, 7), test::kSha1Oid));
  ASSERT_TRUE(ReadCatalogMembers(good.data(), good.size()).Ok);
  // Every shorter prefix is cut short somewhere.
  for (size_t n = 0; n < good.size(); ++n)
    EXPECT_FALSE(ReadCatalogMembers(good.data(), n).Ok) << n;
  TBytes trailing = good;
  // One byte after the outer element.
  trailing.push_back(0);
  TBytes indefinite = good;
  // 0x80 as the outer length byte is the indefinite form, which DER does not allow.
  indefinite[1] = 0x80;
  TBytes longForm = good;  // the outer length written with a leading zero byte
  longForm.insert(longForm.begin() + 2, 0x00);
  // good[1] is the long-form count byte. For example, 0x81 becomes 0x82, so the inserted 0x00 and
  // the old length byte are read as a two-byte length with a leading zero, which DER forbids.
  longForm[1] = static_cast<uint8_t>(good[1] + 1);
  TBytes wrongContent = good;
  // Alters the last byte of the content-type OID wherever it appears, so the signed data no longer
  // names a trust list as its content.
  for (size_t i = 0; i + test::kCtlOid.size() <= wrongContent.size(); ++i)
    if (std::equal(test::kCtlOid.begin(), test::kCtlOid.end(), wrongContent.begin() + i))
      wrongContent[i + test::kCtlOid.size() - 1] = 0x02;
  for (const TBytes* bad : {&trailing, &indefinite, &longForm, &wrongContent})
    EXPECT_FALSE(ReadCatalogMembers(bad->data(), bad->size()).Ok);
}

TEST(MemberDigests, NotAPeImageIsHashedFlat) {
  // "MZ" whose header points outside the file, and a PE header of unknown magic.
  std::string mz = "MZ" + std::string(62, '\0');
  // Offset 60 holds the PE header's offset. 0x40 points exactly at the end of this 64-byte string,
  // so there is no header to read.
  mz[60] = 0x40;
  // A PE signature at offset 64, a 20-byte file header, then an optional-header magic read as
  // 0x030B, which is neither the PE32 nor the PE32+ value.
  std::string badMagic = mz + "PE" + std::string(2, '\0') + std::string(20, '\0') + "\x0b\x03" +
                         std::string(300, '\0');
  for (const std::string& bytes : {mz, badMagic}) {
    TZipMemorySource src(bytes.data(), bytes.size());
    TMemberDigests d = MemberDigests(src);
    TSha1 flat;
    flat.Update(bytes.data(), bytes.size());
    EXPECT_TRUE(d.Read);
    EXPECT_FALSE(d.PeImage);
    // Hashed flat means the SHA-1 of every byte of the file, with nothing skipped.
    EXPECT_EQ(d.Sha1, flat.Final());
  }
}

}  // namespace
}  // namespace zel
