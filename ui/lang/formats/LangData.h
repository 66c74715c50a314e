#pragma once
// The translation data of every window and message, and its text form. Pure C++ (no
// <windows.h>): the data comes from the program's resource and from override files a translator
// drops beside the program, so it is read natively under the sanitizers and fuzzed too.
//
// Text form (UTF-8, one or more languages per file):
//     ; a comment
//     @language 3 de
//     [Messages]
//     strrsError = Fehler
//     [TMainForm]
//     BtnLbHelp.Caption = Hilfe
// A value is taken after the first "=", blanks around it dropped; "\n", "\r", "\t", "\s"
// (a blank kept at either end) and "\\" are its escapes.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zel::lang {

constexpr int kLanguageCount = 18;

// The section holding the message texts the code shows by identifier.
extern const wchar_t* const kMessageSection;

// Texts of all languages: language (1..18) -> section -> item -> text.
class TLangTable {
 public:
  using TSection = std::map<std::wstring, std::wstring>;
  using TLanguage = std::map<std::wstring, TSection>;

  // Ignores a language outside 1..18.
  void Set(int lang, const std::wstring& section, const std::wstring& item,
           const std::wstring& text);
  // Null when the language has no such text.
  const std::wstring* Find(int lang, const std::wstring& section, const std::wstring& item) const;
  bool HasLanguage(int lang) const;
  // Empty for a language without texts.
  const TLanguage& Language(int lang) const;
  // Texts of the other table replace or join these; languages it lacks stay as they are.
  void Merge(const TLangTable& other);
  bool Empty() const;

 private:
  std::map<int, TLanguage> FLanguages;
};

struct TLangIssue {
  int Line;  // 1-based; 0 for the whole text
  std::string Text;
};

struct TLangParse {
  TLangTable Table;
  std::vector<TLangIssue> Issues;  // lines skipped; what was readable is in Table
};

// A set of languages, bit n for language n.
using TLangMask = uint32_t;
constexpr TLangMask kAllLanguages = ((TLangMask{1} << kLanguageCount) - 1) << 1;
constexpr TLangMask LangBit(int lang) { return lang >= 1 && lang <= kLanguageCount ? TLangMask{1} << lang : 0; }

// Reads the text form. Never raises: a faulty line is skipped and named in Issues. Texts of
// languages outside `languages` are passed over undecoded and unchecked (their @language lines
// are still checked): the program keeps only the languages it shows.
TLangParse ParseLangData(const std::string& utf8, TLangMask languages = kAllLanguages);

// The text form of a table, languages in order: what the build embeds and ParseLangData reads
// back unchanged.
std::string WriteLangData(const TLangTable& table);

// UTF-8 to the program's wide text (UTF-16 on Windows); a malformed sequence becomes U+FFFD.
std::wstring DecodeUtf8(const std::string& bytes);
std::string EncodeUtf8(const std::wstring& text);

}  // namespace zel::lang
