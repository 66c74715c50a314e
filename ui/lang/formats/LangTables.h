#pragma once
// The fixed facts of the eighteen languages: numbers, codes, names, the choice of the first
// language from Windows' own, and the message identifiers the program reads. Pure C++.
#include <string>
#include <vector>

namespace zel::lang {

struct TLanguageInfo {
  int Id;             // 1..18, stored as the setting IDLang
  std::wstring Code;  // used in web links
  std::wstring Name;  // shown in the language chooser, in the language itself
};

// The eighteen languages in number order.
const std::vector<TLanguageInfo>& Languages();
// Empty for a number outside 1..18.
std::wstring LanguageCode(int id);

// Windows' three-letter language abbreviation (any case) to the first language with the mapped
// code; 0 when the abbreviation is not listed.
int LangIdFromOSLang(const std::wstring& abbreviation);

// The language to start in: a stored choice (1..18) wins; otherwise Windows' language; otherwise
// English (US).
int FirstLanguage(int storedId, const std::wstring& osLang);

// Every message identifier the program shows, in the order the texts are read.
const std::vector<std::wstring>& MessageIds();

}  // namespace zel::lang
