#include "service/formats/DevListXml.h"

#include <gtest/gtest.h>


namespace zel {
namespace {

std::string Utf16(const std::wstring& text) {
  std::string out = "\xFF\xFE";
  for (wchar_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>((c >> 8) & 0xFF);
  }
  return out;
}

TDevListRecord Sample(int n) {
  TDevListRecord rec;
  for (size_t i = 0; i < kDevListFieldCount; ++i)
    rec[i] = std::wstring(kDevListFields[i]) + L"-" + std::to_wstring(n);
  return rec;
}

TEST(DevListXml, WritesTheFixedLayout) {
  TDevListRecord rec{};
  rec[0] = L"ROOT\\NET\\0000";
  rec[1] = L"A & B <fast>";
  const std::string bytes = WriteDevListXml({rec});
  std::wstring expected = L"<?xml version=\"1.0\" encoding=\"unicode\"?>\r\n<main><devlist><dev>"
                          L"<DeviceUID>ROOT\\NET\\0000</DeviceUID>"
                          L"<DevName>A &amp; B &lt;fast&gt;</DevName><DeviceClassName/>";
  EXPECT_EQ(bytes.substr(0, Utf16(expected).size()), Utf16(expected));
  EXPECT_EQ(bytes.substr(bytes.size() - 50), Utf16(L"</dev></devlist></main>\r\n").substr(2));
  EXPECT_EQ(WriteDevListXml({}), Utf16(L"<?xml version=\"1.0\" encoding=\"unicode\"?>\r\n"
                                       L"<main><devlist></devlist></main>\r\n"));
}

TEST(DevListXml, RoundTripKeepsEveryField) {
  std::vector<TDevListRecord> recs = {Sample(1), Sample(2), TDevListRecord{}};
  recs[0][1] = L"Realtek & Co <PCIe> \"GbE\" 'x'";
  recs[0][7] = L"line1\r\nline2\ttab\nlf";
  recs[1][1] = L"\u00C9cran \u0428 \U0001F600 ]]> &amp;";
  recs[2][17] = L"http://127.0.0.1:8642/files/a.zip?x=1&y=2";
  recs[2][1] = std::wstring(L"before\0after\x1F", 14);  // a registry text can hold U+0000
  EXPECT_EQ(ReadDevListXml(WriteDevListXml(recs)), recs);
  EXPECT_TRUE(ReadDevListXml(WriteDevListXml({})).empty());
}

TEST(DevListXml, ReadsTheWhitespaceAndFormsOfOtherWriters) {
  const std::wstring xml =
      L"<?xml version=\"1.0\" encoding=\"unicode\"?>\r\n"
      L"<!-- saved by hand -->\r\n"
      L"<main>\r\n\t<devlist>\r\n"
      L"\t\t<dev>\r\n\t\t\t<DeviceUID>PCI\\VEN_1</DeviceUID>\r\n"
      L"\t\t\t<DevName attr='1'>N&#228;me &#x41;&quot;&apos;&gt;</DevName>\r\n"
      L"\t\t\t<URL><![CDATA[a<b&c]]></URL>\r\n\t\t\t<RemFnSize/>\r\n"
      L"\t\t\t<Unknown>x</Unknown>\r\n\t\t</dev>\r\n"
      L"\t\t<dev></dev>\r\n"
      L"\t</devlist>\r\n</main>\r\n";
  auto recs = ReadDevListXml(Utf16(xml));
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0][0], L"PCI\\VEN_1");
  EXPECT_EQ(recs[0][1], L"N\u00E4me A\"'>");
  EXPECT_EQ(recs[0][17], L"a<b&c");
  EXPECT_EQ(recs[0][21], L"");
  EXPECT_EQ(recs[1], TDevListRecord{});
}

TEST(DevListXml, MalformedFilesRaise) {
  const wchar_t* const bad[] = {
      L"",
      L"<main><devlist></devlist>",                        // unterminated
      L"<main><devlist></main></devlist>",                 // mismatched
      L"<other><devlist></devlist></other>",               // no main
      L"<main><list></list></main>",                       // no devlist
      L"<main><devlist><dev><DevName>a &nbsp; b</DevName></dev></devlist></main>",
      L"<main><devlist><dev><DevName>&#xD800;</DevName></dev></devlist></main>",
      L"<main><devlist><dev><DevName>&#12345678901234;</DevName></dev></devlist></main>",
      L"<main><devlist/></main><main/>",                   // two roots
      L"<!DOCTYPE main [<!ENTITY x 'y'>]><main><devlist/></main>",
      L"<main><devlist x=1/></main>",
  };
  for (const wchar_t* text : bad) EXPECT_THROW(ReadDevListXml(Utf16(text)), EDevListFormat) << text;
  EXPECT_THROW(ReadDevListXml("<main><devlist/></main>"), EDevListFormat);  // 8-bit text
  EXPECT_NO_THROW(ReadDevListXml(Utf16(L"<main><devlist/></main>")));
}

// Nesting a file decides: no recursion in reading or in freeing, and text is kept once, in
// its field, not again in every enclosing element (which made deep files quadratic).
TEST(DevListXml, DeepNestingIsReadInOnePass) {
  const size_t depth = 200000;
  std::wstring open, close;
  for (size_t i = 0; i < depth; ++i) {
    open += L"<a>x";
    close += L"</a>";
  }
  const std::wstring deepField =
      L"<main><devlist><dev><DevName>" + open + close + L"</DevName></dev></devlist></main>";
  auto recs = ReadDevListXml(Utf16(deepField));
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0][1], std::wstring(depth, L'x'));

  // The same depth left open is refused, and what was built is freed without recursion.
  EXPECT_THROW(ReadDevListXml(Utf16(L"<main><devlist><dev>" + open)), EDevListFormat);
  // Only the first <devlist> and the first of each field count.
  recs = ReadDevListXml(Utf16(L"<main><devlist><dev><DevName>a</DevName><DevName>b</DevName>"
                              L"</dev></devlist><devlist><dev/></devlist></main>"));
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0][1], L"a");
}

}  // namespace
}  // namespace zel
