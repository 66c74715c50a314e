#include "ui/lang/formats/LangCheck.h"

#include <algorithm>

#include "ui/lang/formats/LangTables.h"

namespace zel::lang {

std::vector<std::string> Placeholders(const std::wstring& text) {
  std::vector<std::string> found;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'[') {
      size_t j = i + 1;
      while (j < text.size() && ((text[j] >= L'A' && text[j] <= L'Z') || text[j] == L'_')) ++j;
      if (j > i + 1 && j < text.size() && text[j] == L']') {
        found.push_back(EncodeUtf8(text.substr(i, j - i + 1)));
        i = j;
      }
    } else if (text[i] == L'%' && i + 1 < text.size()) {
      wchar_t c = text[i + 1];
      if (c == L'd' || c == L's' || c == L'%' || c == L'u') {
        found.push_back(EncodeUtf8(text.substr(i, 2)));
        ++i;
      }
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<std::string> CheckComplete(const TLangTable& table) {
  std::vector<std::string> faults;
  const auto& reference = table.Language(1);
  for (const auto& id : MessageIds())
    if (!table.Find(1, kMessageSection, id))
      faults.push_back("language 1 lacks the message " + EncodeUtf8(id));

  for (int lang = 1; lang <= kLanguageCount; ++lang) {
    const std::string name =
        "language " + std::to_string(lang) + " (" + EncodeUtf8(LanguageCode(lang)) + ")";
    if (!table.HasLanguage(lang)) {
      faults.push_back(name + " is missing");
      continue;
    }
    for (const auto& [section, items] : reference) {
      for (const auto& [item, refText] : items) {
        const std::string where = EncodeUtf8(section) + "/" + EncodeUtf8(item);
        const std::wstring* text = table.Find(lang, section, item);
        if (!text) {
          faults.push_back(name + " lacks " + where);
          continue;
        }
        if (text->empty() && !refText.empty())
          faults.push_back(name + " has an empty " + where);
        if (Placeholders(*text) != Placeholders(refText))
          faults.push_back(name + " changes the placeholders of " + where);
      }
    }
    for (const auto& [section, items] : table.Language(lang))
      for (const auto& [item, text] : items)
        if (!table.Find(1, section, item))
          faults.push_back(name + " has " + EncodeUtf8(section) + "/" + EncodeUtf8(item) +
                           ", which language 1 lacks");
  }
  return faults;
}

}  // namespace zel::lang
