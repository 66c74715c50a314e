// The translation data's text form, the language tables and the completeness check. Built for
// Windows and natively with the sanitizers.
#include <gtest/gtest.h>

#include "ui/lang/formats/LangCheck.h"
#include "ui/lang/formats/LangData.h"
#include "ui/lang/formats/LangTables.h"

using namespace zel::lang;

namespace {

const char kSample[] =
    "\xEF\xBB\xBF; translators' notes are skipped\r\n"
    "@language 1 en\r\n"
    "[Messages]\r\n"
    "strrsStepOf = step [NUM] of 3\r\n"
    "  strrsPath=  C:\\\\Temp\\\\ \r\n"
    "[TInfoForm]\n"
    "Message.Caption = first\\r\\nsecond\\tcolumn\\s\n"
    "Lead.Caption = \\s\\sindented\n"
    "\n"
    "@language 18 ru\n"
    "[Messages]\n"
    "strrsStepOf = \xD1\x88\xD0\xB0\xD0\xB3 [NUM] \xD0\xB8\xD0\xB7 3\n";

}  // namespace

TEST(LangData, ReadsLanguagesSectionsAndEscapes) {
  TLangParse p = ParseLangData(kSample);
  EXPECT_TRUE(p.Issues.empty());
  ASSERT_NE(p.Table.Find(1, L"Messages", L"strrsStepOf"), nullptr);
  EXPECT_EQ(*p.Table.Find(1, L"Messages", L"strrsStepOf"), L"step [NUM] of 3");
  EXPECT_EQ(*p.Table.Find(1, L"Messages", L"strrsPath"), L"C:\\Temp\\");
  EXPECT_EQ(*p.Table.Find(1, L"TInfoForm", L"Message.Caption"), L"first\r\nsecond\tcolumn ");
  EXPECT_EQ(*p.Table.Find(1, L"TInfoForm", L"Lead.Caption"), L"  indented");
  EXPECT_EQ(*p.Table.Find(18, L"Messages", L"strrsStepOf"),
            L"\u0448\u0430\u0433 [NUM] \u0438\u0437 3");
  EXPECT_EQ(p.Table.Find(18, L"TInfoForm", L"Message.Caption"), nullptr);
  EXPECT_FALSE(p.Table.HasLanguage(2));
}

TEST(LangData, WrittenFormReadsBackTheSameTexts) {
  TLangParse first = ParseLangData(kSample);
  first.Table.Set(5, L"TAboutForm", L"Notice.Caption", L" \\ edge blanks \t");
  std::string written = WriteLangData(first.Table);
  TLangParse second = ParseLangData(written);
  EXPECT_TRUE(second.Issues.empty());
  EXPECT_EQ(WriteLangData(second.Table), written);
  EXPECT_EQ(*second.Table.Find(5, L"TAboutForm", L"Notice.Caption"), L" \\ edge blanks \t");
}

TEST(LangData, FaultyLinesAreNamedAndTheRestIsKept) {
  struct {
    const char* Text;
    int Line;  // of the one issue; 0: none
  } cases[] = {
      {"@language 3 de\n[M]\na = b\n", 0},
      {"[M]\na = b\n", 2},                                   // before any language
      {"@language 19 xx\n[M]\na = b\n", 1},                  // no such language
      {"@language 3 fr\n[M]\na = b\n", 1},                   // wrong code for 3
      {"@language 3de\n", 1},
      {"@lang 3 de\n", 1},
      {"@language 3 de\na = b\n", 2},                        // outside a section
      {"@language 3 de\n[M]\njust words\n", 3},
      {"@language 3 de\n[M]\n= b\n", 3},
      {"@language 3 de\n[M\n", 2},
      {"@language 3 de\n[]\n", 2},
      {"@language 3 de\n[M]\na = b \\q\n", 3},               // unknown escape
      {"@language 3 de\n[M]\na = b \\\n", 3},                // escape at the end
      {"@language 3 de\n[M]\na = b\na = c\n", 4},            // twice
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    TLangParse p = ParseLangData(c.Text);
    if (c.Line == 0) {
      EXPECT_TRUE(p.Issues.empty());
    } else {
      ASSERT_EQ(p.Issues.size(), 1u);
      EXPECT_EQ(p.Issues[0].Line, c.Line);
    }
  }
  // Lines after a fault are still read.
  TLangParse p = ParseLangData("@language 3 de\n[M]\nbroken\nok = ja\n");
  EXPECT_EQ(*p.Table.Find(3, L"M", L"ok"), L"ja");
}

// The program decodes only the languages it shows: the others' lines are passed over, faults and
// all, while a faulty @language line still counts (it decides whose lines follow).
TEST(LangData, ReadsOnlyTheLanguagesAsked) {
  const std::string text = std::string(kSample) +
                           "@language 3 de\n[Messages]\nstrrsStepOf = Schritt [NUM] von 3\nbroken\n"
                           "@language 5 es\n[Messages]\nx = y\n"
                           "@language 17 ja\n[Messages]\nstrrsStepOf = [NUM]\nalso broken\n";
  TLangParse p = ParseLangData(text, LangBit(1) | LangBit(17));
  EXPECT_TRUE(p.Table.HasLanguage(1));
  EXPECT_TRUE(p.Table.HasLanguage(17));
  for (int skipped : {3, 18}) EXPECT_FALSE(p.Table.HasLanguage(skipped)) << skipped;
  EXPECT_EQ(*p.Table.Find(1, L"TInfoForm", L"Lead.Caption"), L"  indented");
  EXPECT_EQ(*p.Table.Find(17, L"Messages", L"strrsStepOf"), L"[NUM]");
  ASSERT_EQ(p.Issues.size(), 2u);
  EXPECT_EQ(p.Issues[0].Line, 17);  // language 5 has the code fr
  EXPECT_EQ(p.Issues[1].Line, 23);  // language 17's broken line; language 3's is not read
  // All languages by default, as the build's check reads them.
  EXPECT_EQ(ParseLangData(text).Issues.size(), 3u);
}

TEST(LangData, Utf8DecodingReplacesMalformedBytes) {
  struct {
    std::string Bytes;
    std::wstring Text;
  } cases[] = {
      {"\xC3\xA4", L"\u00E4"},
      {"\xE6\x97\xA5", L"\u65E5"},
      {"\xF0\x9F\x98\x80", L"\U0001F600"},
      {"\xC3", L"\uFFFD"},                       // cut short
      {"\xC0\xAF", L"\uFFFD\uFFFD"},             // overlong
      {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},   // a surrogate
      {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
      {"a\xFFz", L"a\uFFFDz"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeUtf8(c.Bytes), c.Text);
    if (c.Text.find(L'\uFFFD') == std::wstring::npos) {
      EXPECT_EQ(EncodeUtf8(c.Text), c.Bytes);
    }
  }
}

TEST(LangTables, LangIdFromOSLangCoversWindowsAbbreviations) {
  struct {
    const wchar_t* Abbreviations;
    int Id;
  } table[] = {
      {L"csy", 9},
      {L"dan ell ena enc eng eni enu enz sky", 1},
      {L"deu des dea isl", 3},
      {L"esm esn esp", 4},
      {L"fin hun", 12},
      {L"fra frb frc frs", 5},
      {L"ita its", 6},
      {L"nlb nld", 10},
      {L"non nor", 13},
      {L"plk", 7},
      {L"ptb ptg", 8},
      {L"rus ukr", 18},
      {L"svc", 11},
      {L"trk", 14},
      {L"jpn", 17},
      {L"kor", 15},
      {L"chi cht zho", 16},
      {L"sve svf rom bgr hrv en ENUX", 0},  // unlisted, including Windows' own Swedish
  };
  for (const auto& row : table) {
    std::wstring list = row.Abbreviations;
    size_t start = 0;
    while (start < list.size()) {
      size_t end = list.find(L' ', start);
      if (end == std::wstring::npos) end = list.size();
      std::wstring abbreviation = list.substr(start, end - start);
      EXPECT_EQ(LangIdFromOSLang(abbreviation), row.Id) << std::string(abbreviation.begin(),
                                                                       abbreviation.end());
      start = end + 1;
    }
  }
  EXPECT_EQ(LangIdFromOSLang(L"UKR"), 18);  // Windows reports them in capitals
  EXPECT_EQ(LangIdFromOSLang(L""), 0);
}

TEST(LangTables, StoredChoiceWinsOverWindows) {
  EXPECT_EQ(FirstLanguage(5, L"RUS"), 5);
  EXPECT_EQ(FirstLanguage(0, L"RUS"), 18);
  EXPECT_EQ(FirstLanguage(0, L"HUN"), 12);
  EXPECT_EQ(FirstLanguage(0, L"ROM"), 1);
  EXPECT_EQ(FirstLanguage(19, L"DEU"), 3);  // a stored number no language has is no choice
  EXPECT_EQ(FirstLanguage(-2, L""), 1);
}

TEST(LangTables, ChooserNamesAndCodes) {
  ASSERT_EQ(Languages().size(), 18u);
  for (size_t i = 0; i < Languages().size(); ++i) EXPECT_EQ(Languages()[i].Id, int(i) + 1);
  EXPECT_EQ(Languages()[11].Name, L"Suomi");
  EXPECT_EQ(Languages()[11].Code, L"fi");
  EXPECT_EQ(Languages()[12].Name, L"Norsk");
  EXPECT_EQ(Languages()[12].Code, L"no");
  EXPECT_EQ(Languages()[10].Code, L"se");
  EXPECT_EQ(Languages()[15].Code, L"cn");
  EXPECT_EQ(LanguageCode(0), L"");
}

namespace {

// Every language with the same texts as language 1, for the check to find one fault in.
TLangTable CompleteTable() {
  TLangTable t;
  for (int lang = 1; lang <= kLanguageCount; ++lang) {
    for (const auto& id : MessageIds()) t.Set(lang, kMessageSection, id, L"text");
    t.Set(lang, kMessageSection, L"strrsStepOf", L"[NUM] / 3");
    t.Set(lang, L"TMainForm", L"ts4Label1.Caption", L"%d%%");
  }
  return t;
}

}  // namespace

TEST(LangCheck, FindsEveryKindOfGap) {
  EXPECT_TRUE(CheckComplete(CompleteTable()).empty());

  struct {
    const char* What;
    void (*Break)(TLangTable&);
    const char* Fault;
  } cases[] = {
      {"a language lacks a text",
       [](TLangTable& t) {
         TLangTable fresh;
         for (int lang = 1; lang <= kLanguageCount; ++lang)
           for (const auto& [section, items] : t.Language(lang))
             for (const auto& [item, text] : items)
               if (!(lang == 7 && item == L"ts4Label1.Caption")) fresh.Set(lang, section, item, text);
         t = fresh;
       },
       "language 7 (pl) lacks TMainForm/ts4Label1.Caption"},
      {"a language has a text language 1 lacks",
       [](TLangTable& t) { t.Set(3, L"TMainForm", L"Extra.Caption", L"x"); },
       "language 3 (de) has TMainForm/Extra.Caption, which language 1 lacks"},
      {"a placeholder lost",
       [](TLangTable& t) { t.Set(15, kMessageSection, L"strrsStepOf", L"NUM / 3"); },
       "language 15 (ko) changes the placeholders of Messages/strrsStepOf"},
      {"a printf marker lost",
       [](TLangTable& t) { t.Set(17, L"TMainForm", L"ts4Label1.Caption", L"%d%"); },
       "language 17 (ja) changes the placeholders of TMainForm/ts4Label1.Caption"},
      {"an empty text",
       [](TLangTable& t) { t.Set(9, kMessageSection, L"strrsError", L""); },
       "language 9 (cs) has an empty Messages/strrsError"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TLangTable t = CompleteTable();
    c.Break(t);
    std::vector<std::string> faults = CheckComplete(t);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0], c.Fault);
  }

  TLangTable partial;
  for (const auto& id : MessageIds())
    if (id != L"strrsFrom") partial.Set(1, kMessageSection, id, L"x");
  std::vector<std::string> faults = CheckComplete(partial);
  EXPECT_EQ(faults.front(), "language 1 lacks the message strrsFrom");
  EXPECT_EQ(faults.size(), 1u + 17u);  // and the seventeen missing languages
}

TEST(LangCheck, PlaceholdersKeepTheirCountAndIgnoreBrackets) {
  EXPECT_EQ(Placeholders(L"[SP] and [SP] %s 100%% [x] [] [A1]"),
            (std::vector<std::string>{"%%", "%s", "[SP]", "[SP]"}));
}

TEST(LangCheck, FindsTheTextsCodeReadsByName) {
  const char source[] =
      "// Msg(L\"strrsInComment\") is read like code: a comment naming a text must be right too\n"
      "label.SetText(lang::Msg(L\"strrsError\"));\n"
      "auto t = Text( L\"TInfoForm\" ,\n   L\"BtnOK.Caption\" );\n"
      "ShowMsg(L\"strrsNotOurs\"); SetText(L\"a\", L\"b\");\n"
      "Msg(id); Text(L\"TMainForm\", item); Msg(L\"bad\\\"quote\");\n";
  std::vector<TTextUse> uses = FindTextUses(source);
  ASSERT_EQ(uses.size(), 3u);
  EXPECT_EQ(uses[0].Item, L"strrsInComment");
  EXPECT_EQ(uses[1].Section, L"Messages");
  EXPECT_EQ(uses[1].Item, L"strrsError");
  EXPECT_EQ(uses[1].Line, 2);
  EXPECT_EQ(uses[2].Section, L"TInfoForm");
  EXPECT_EQ(uses[2].Item, L"BtnOK.Caption");
  EXPECT_EQ(uses[2].Line, 3);
}
