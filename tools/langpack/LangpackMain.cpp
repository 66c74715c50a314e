// zel-langpack OUT IN... [--uses SOURCE...]: checks the translation sources and writes them as
// one data file. With --uses, every text the given program sources read by literal name
// (Msg(L"id"), Text(L"window", L"item")) must exist in language 1, so a window cannot show a
// text nobody translated. Exit 0 when written; 1 with one line per fault on standard error;
// 2 on bad arguments.
#include <fstream>
#include <iostream>
#include <sstream>

#include "ui/lang/formats/LangCheck.h"
#include "ui/lang/formats/LangData.h"

using namespace zel::lang;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: zel-langpack OUT IN...\n";
    return 2;
  }
  TLangTable all;
  int faults = 0;
  int usesFrom = argc;
  for (int i = 2; i < argc; ++i)
    if (std::string(argv[i]) == "--uses") usesFrom = i;
  for (int i = 2; i < usesFrom; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::cerr << argv[i] << ": cannot be read\n";
      ++faults;
      continue;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    TLangParse parsed = ParseLangData(bytes.str());
    for (const auto& issue : parsed.Issues) {
      std::cerr << argv[i] << ":" << issue.Line << ": " << issue.Text << "\n";
      ++faults;
    }
    for (int lang = 1; lang <= kLanguageCount; ++lang) {
      if (parsed.Table.HasLanguage(lang) && all.HasLanguage(lang)) {
        std::cerr << argv[i] << ": language " << lang << " is given by another file too\n";
        ++faults;
      }
    }
    all.Merge(parsed.Table);
  }
  for (int i = usesFrom + 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    for (const auto& use : FindTextUses(bytes.str())) {
      if (all.Find(1, use.Section, use.Item)) continue;
      std::cerr << argv[i] << ":" << use.Line << ": reads " << EncodeUtf8(use.Section) << "/"
                << EncodeUtf8(use.Item) << ", which the translations lack\n";
      ++faults;
    }
  }
  for (const auto& fault : CheckComplete(all)) {
    std::cerr << "translations: " << fault << "\n";
    ++faults;
  }
  if (faults) {
    std::cerr << faults << " fault(s) in the translations\n";
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << WriteLangData(all);
  out.close();
  if (!out) {
    std::cerr << argv[1] << ": cannot be written\n";
    return 1;
  }
  return 0;
}
