#pragma once
// The completeness check the build runs over the translations: a language that lacks a text,
// carries one the reference language lacks, or loses a placeholder fails the build. Pure C++.
#include <string>
#include <vector>

#include "ui/lang/formats/LangData.h"

namespace zel::lang {

// The placeholders of a text, sorted: "[WORD]" markers and printf-style "%d", "%s", "%%".
std::vector<std::string> Placeholders(const std::wstring& text);

// One line per fault, empty when every language 1..18 has exactly the items of language 1, each
// with the same placeholders and not empty where language 1's is not, and language 1 has every
// message identifier the program reads.
std::vector<std::string> CheckComplete(const TLangTable& table);

// A text the program's code reads by literal name, through Msg or Text with literal arguments.
struct TTextUse {
  std::wstring Section;  // kMessageSection for Msg
  std::wstring Item;
  int Line;
};
// The literal reads in one source file; reads through variables are not seen.
std::vector<TTextUse> FindTextUses(const std::string& source);

}  // namespace zel::lang
