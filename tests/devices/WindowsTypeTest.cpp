/*
 * Tests NameWindows, which turns version facts into product name, edition text, abbreviation,
 * bitness and a full name line. The edition number comes from a callback, so no WMI query runs
 * here. The test also covers ProductTypeName's edition table. The rows show edition text comes
 * from the table for versions 6 and 10, and from product type and suite mask for version 5.
 */
#include <gtest/gtest.h>

#include "devices/WindowsType.h"

namespace zel {
namespace {

// These match the Windows PROCESSOR_ARCHITECTURE values for x86, Itanium, x64 and
// 32-bit-on-64-bit.
constexpr uint16_t kX86 = 0, kIa64 = 6, kAmd64 = 9, kWow64 = 10;

// Fills the fields naming reads, with a fixed build, suite mask 0, x64 and no R2 unless a row says
// otherwise.
TVersionFacts Facts(uint32_t major, uint32_t minor, uint8_t productType, uint16_t suite = 0,
                    uint16_t arch = kAmd64, bool r2 = false) {
  TVersionFacts f;
  f.Major = major;
  f.Minor = minor;
  f.Build = 1234;
  f.ProductType = productType;
  f.SuiteMask = suite;
  f.NativeArchitecture = arch;
  f.ServerR2 = r2;
  return f;
}

// Every version 6 and 10 row gets "Pro", because the callback returns edition 48 whatever the
// product type. Versions without a name, such as 6.4, 4.0 and 11.0, give an empty product, and
// Abbr is then just "-" and the bitness.
TEST(WindowsNamingTest, EveryVersionRow) {
  struct {
    TVersionFacts facts;
    const wchar_t* product;
    const wchar_t* prodType;
    const wchar_t* abbr;
  } rows[] = {
      {Facts(10, 0, 1), L"Windows 10", L"Pro", L"10-64"},
      {Facts(10, 0, 3), L"Windows 10", L"Pro", L"10-64"},
      {Facts(6, 0, 1), L"Windows Vista", L"Pro", L"vista-64"},
      {Facts(6, 0, 3), L"Windows Server 2008", L"Pro", L"vista-64"},
      {Facts(6, 1, 1, 0, kX86), L"Windows 7", L"Pro", L"7-32"},
      {Facts(6, 1, 3), L"Windows Server 2008 R2", L"Pro", L"7-64"},
      {Facts(6, 2, 1), L"Windows 8", L"Pro", L"8-64"},
      {Facts(6, 2, 3), L"Windows Server 2008 R2", L"Pro", L"8-64"},  // Server 2012
      {Facts(6, 3, 1, 0, kX86), L"Windows 8", L"Pro", L"8-32"},      // 8.1
      {Facts(6, 3, 3), L"Windows Server 2008 R2", L"Pro", L"8-64"},
      {Facts(6, 4, 1), L"", L"Pro", L"-64"},
      {Facts(5, 0, 1, 0, kX86), L"Windows 2000", L"Professional", L"2000-32"},
      {Facts(5, 0, 3, 0x80 | 0x2, kX86), L"Windows 2000", L"Datacenter Server", L"2000-32"},
      {Facts(5, 0, 3, 0x2, kX86), L"Windows 2000", L"Advanced Server", L"2000-32"},
      {Facts(5, 0, 2, 0, kX86), L"Windows 2000", L"Server", L"2000-32"},
      {Facts(5, 1, 1, 0x200, kX86), L"Windows XP", L"Home Edition", L"xp-32"},
      {Facts(5, 1, 1, 0, kX86), L"Windows XP", L"Professional", L"xp-32"},
      // XP Professional x64 is a 5.2 workstation.
      {Facts(5, 2, 1), L"Windows Server 2003", L"", L"xp-64"},
      {Facts(5, 2, 3, 0, kAmd64, true), L"Windows Server 2003 R2", L"Standard x64 Edition",
       L"xp-64"},
      {Facts(5, 2, 3, 0x80), L"Windows Server 2003", L"Datacenter x64 Edition", L"xp-64"},
      {Facts(5, 2, 3, 0x2), L"Windows Server 2003", L"Enterprise x64 Edition", L"xp-64"},
      {Facts(5, 2, 3, 0x80, kIa64), L"Windows Server 2003",
       L"Datacenter Edition for Itanium-based Systems", L"xp-64"},
      {Facts(5, 2, 3, 0x2, kIa64), L"Windows Server 2003",
       L"Enterprise Edition for Itanium-based Systems", L"xp-64"},
      {Facts(5, 2, 3, 0, kIa64), L"Windows Server 2003", L"", L"xp-64"},
      {Facts(5, 2, 3, 0x4000 | 0x80, kX86), L"Windows Server 2003", L"Compute Cluster Edition",
       L"xp-32"},
      {Facts(5, 2, 3, 0x80 | 0x2, kX86), L"Windows Server 2003", L"Datacenter Edition", L"xp-32"},
      {Facts(5, 2, 3, 0x2 | 0x400, kX86), L"Windows Server 2003", L"Enterprise Edition", L"xp-32"},
      {Facts(5, 2, 3, 0x400, kX86), L"Windows Server 2003", L"Web Edition", L"xp-32"},
      {Facts(5, 2, 3, 0, kX86, true), L"Windows Server 2003 R2", L"Standard Edition", L"xp-32"},
      {Facts(4, 0, 1, 0, kX86), L"", L"", L"-32"},
      {Facts(11, 0, 1), L"", L"", L"-64"},
  };
  for (const auto& r : rows) {
    int skuCalls = 0;
    // The counter shows how many times naming asks for the edition number.
    TWindowsTypeEx w = NameWindows(r.facts, [&] {
      ++skuCalls;
      return 48;
    });
    std::wstring at = std::to_wstring(r.facts.Major) + L"." + std::to_wstring(r.facts.Minor) +
                      L" type " + std::to_wstring(r.facts.ProductType);
    EXPECT_EQ(w.Product, r.product) << at;
    EXPECT_EQ(w.ProdType, r.prodType) << at;
    EXPECT_EQ(w.Abbr, r.abbr) << at;
    // The edition number costs a WMI query: only versions 6 and 10 ask for it.
    EXPECT_EQ(skuCalls, r.facts.Major == 6 || r.facts.Major == 10 ? 1 : 0) << at;
  }
}

// x86 and ARM (5) read as 32-bit; x64, 32-bit-on-64-bit and Itanium read as 64-bit.
TEST(WindowsNamingTest, BitnessFollowsTheMachine) {
  const std::pair<uint16_t, const wchar_t*> cases[] = {
      {kX86, L"32"}, {kAmd64, L"64"}, {kWow64, L"64"}, {kIa64, L"64"}, {5 /* ARM */, L"32"}};
  for (const auto& c : cases)
    EXPECT_EQ(NameWindows(Facts(6, 1, 1, 0, c.first), [] { return 1; }).Is3264, c.second);
}

TEST(WindowsNamingTest, FullNameLine) {
  TVersionFacts f = Facts(6, 1, 1);
  f.Build = 7601;
  f.SPName = L" Service Pack 1 ";
  f.SPMajor = 1;
  TWindowsTypeEx w = NameWindows(f, [] { return 1; });
  // The line is product, bitness + "bit", "(major.minor)", edition, "(build N)" and then the
  // service pack name. SPName is stored and printed trimmed.
  EXPECT_EQ(w.FullName, L"Windows 7 64bit (6.1) Ultimate (build 7601) Service Pack 1");
  EXPECT_EQ(w.SPName, L"Service Pack 1");
  EXPECT_EQ(w.SPMajorVers, 1);
  EXPECT_EQ(w.Build, 7601);

  f = Facts(10, 0, 1);
  f.Build = 14393;
  w = NameWindows(f, [] { return 48; });
  // With no service pack name, the line ends after the build.
  EXPECT_EQ(w.FullName, L"Windows 10 64bit (10.0) Pro (build 14393)");
  EXPECT_EQ(w.Abbr, L"10-64");

  // An edition number missing from the table leaves two blanks where the edition would be.
  w = NameWindows(f, [] { return 57; });
  // Edition 57 gives empty text, but the spaces around it remain.
  EXPECT_EQ(w.FullName, L"Windows 10 64bit (10.0)  (build 14393)");
  // WMI gave nothing: edition 0.
  w = NameWindows(f, [] { return 0; });
  EXPECT_EQ(w.ProdType, L"An unknown product");
}

// The table has gaps (57, 58, 65, 132, 134 and negative numbers all give empty text), and 54 and
// 55 share one text.
TEST(WindowsNamingTest, EditionTable) {
  const std::pair<int32_t, const wchar_t*> cases[] = {
      {0, L"An unknown product"},
      {1, L"Ultimate"},
      {24, L"Server 2008 for  Essential Server Solutions"},
      {35, L"Server 2008 without Hyper-V for  Essential Server Solutions"},
      {48, L"Pro"},
      {54, L"Server For SB Solutions EM"},
      {55, L"Server For SB Solutions EM"},
      {57, L""},
      {58, L""},
      {65, L""},
      {66, L"Not supported"},
      {101, L"Home"},
      {133, L"Mobile Enterprise"},
      {132, L""},
      {134, L""},
      {-1, L""},
  };
  for (const auto& c : cases) EXPECT_EQ(ProductTypeName(c.first), c.second) << c.first;
}

}  // namespace
}  // namespace zel
