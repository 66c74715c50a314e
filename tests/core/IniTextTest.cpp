/*
 * Checks two parts of the INI support. TIniText reads keys only from their own section, matching
 * names without regard to case. DetectBom reports a leading byte-order mark and its length in
 * bytes.
 */
#include <gtest/gtest.h>

#include "core/IniText.h"

namespace zel {
namespace {

TEST(IniText, ReadsKeysOfTheirSectionOnly) {
  TIniText ini;
  // The text mixes CRLF with a bare LF. It has a key before any section, a padded header, a
  // comment line, a line without '=', an empty value, and two sections whose names differ only in
  // case, so each rule below rests on one line of it.
  ini.Load(
      L"orphan=1\r\n[Other]\r\nAPI_HOST=wrong\r\n [MAIN] \r\n; note=x\r\napi_host = a=b \r\n"
      L"API_HOST=second\r\nnovalue\r\nEMPTY=\r\n[other]\nLATE=1");
  EXPECT_TRUE(ini.HasSection(L"main"));
  EXPECT_EQ(ini.ReadString(L"main", L"API_HOST"), L"a=b");  // first of two, split at first '='
  EXPECT_EQ(ini.ReadString(L"main", L"orphan", L"d"), L"d");
  EXPECT_EQ(ini.ReadString(L"main", L"novalue", L"d"), L"d");
  EXPECT_EQ(ini.ReadString(L"main", L"EMPTY", L"d"), L"");
  EXPECT_EQ(ini.ReadString(L"main", L"; note"), L"");
  EXPECT_EQ(ini.ReadString(L"OTHER", L"late"), L"1");
  EXPECT_EQ(ini.ReadString(L"none", L"API_HOST", L"d"), L"d");
  // Loading again replaces everything held: after empty text no section is left.
  ini.Load(L"");
  EXPECT_FALSE(ini.HasSection(L"main"));
}

TEST(IniText, DetectsByteOrderMarks) {
  struct Case {
    std::string bytes;
    TTextBom bom;
    size_t size;
  } cases[] = {{"\xEF\xBB\xBF[main]", TTextBom::Utf8, 3}, {"\xFF\xFE[", TTextBom::Utf16LE, 2},
               {"\xFE\xFF", TTextBom::Utf16BE, 2},        {"[main]", TTextBom::None, 0},
               {"\xEF\xBB", TTextBom::None, 0},           {"", TTextBom::None, 0}};
  for (const Case& c : cases) {
    // n starts at 99, so a case where DetectBom leaves it unwritten fails. DetectBom must write 0
    // when there is no mark, also for the first two bytes of the UTF-8 mark and for empty input.
    size_t n = 99;
    EXPECT_EQ(DetectBom(c.bytes, &n), c.bom) << c.bytes;
    EXPECT_EQ(n, c.size) << c.bytes;
  }
}

}  // namespace
}  // namespace zel
