/*
 * Checks language data against itself and against source code. Placeholders reduces a text to its
 * sorted "[NAME]" and percent codes. CheckComplete measures every language against language 1:
 * required message ids, missing or emptied texts, changed placeholders, and texts language 1
 * lacks. FindTextUses scans source text for literal Msg and Text calls and returns each section,
 * item and line.
 */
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
      // Only an uppercase or underscore name followed by "]" counts, so "[]", "[Num]" or an
      // unclosed "[" adds nothing and the scan moves on by one character.
      if (j > i + 1 && j < text.size() && text[j] == L']') {
        found.push_back(EncodeUtf8(text.substr(i, j - i + 1)));
        i = j;
      }
    } else if (text[i] == L'%' && i + 1 < text.size()) {
      wchar_t c = text[i + 1];
      // "%%" counts as a placeholder and its second "%" is skipped, so "%%d" yields "%%" and a
      // plain "d"; "%x" or a final "%" yields nothing.
      if (c == L'd' || c == L's' || c == L'%' || c == L'u') {
        found.push_back(EncodeUtf8(text.substr(i, 2)));
        ++i;
      }
    }
  }
  // Sorting makes comparisons ignore order: "[NUM] of %d" and "%d: [NUM]" both give {"%d",
  // "[NUM]"}.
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
    // A missing language is one fault; its texts are not checked.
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
    // The reverse check flags texts a translation adds that language 1 does not have.
    for (const auto& [section, items] : table.Language(lang))
      for (const auto& [item, text] : items)
        if (!table.Find(1, section, item))
          faults.push_back(name + " has " + EncodeUtf8(section) + "/" + EncodeUtf8(item) +
                           ", which language 1 lacks");
  }
  return faults;
}

namespace {

// Reads a wide literal L"..." (no escapes in names) at pos, after optional blanks.
bool ReadLiteral(const std::string& s, size_t& pos, std::string& out) {
  while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\n' || s[pos] == '\t' || s[pos] == '\r'))
    ++pos;
  if (s.compare(pos, 2, "L\"") != 0) return false;
  size_t end = s.find('"', pos + 2);
  // A backslash before the closing quote rejects the literal, so such a call is not reported.
  if (end == std::string::npos || s.find('\\', pos + 2) < end) return false;
  out = s.substr(pos + 2, end - pos - 2);
  pos = end + 1;
  return true;
}

bool Follows(const std::string& s, size_t& pos, char c) {
  while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\n' || s[pos] == '\t' || s[pos] == '\r'))
    ++pos;
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

std::vector<TTextUse> FindTextUses(const std::string& source) {
  std::vector<TTextUse> uses;
  for (const char* call : {"Msg(", "Text("}) {
    const bool message = call[0] == 'M';
    size_t at = 0;
    size_t counted = 0;  // lines are counted up to here
    int line = 1;
    // Each call name gets its own pass, so all Msg uses come before all Text uses, each pass in
    // source order.
    while ((at = source.find(call, at)) != std::string::npos) {
      size_t start = at;
      at += std::char_traits<char>::length(call);
      // A longer name ending in Msg or Text (ShowMsg, SetText) is another function.
      if (start > 0) {
        char before = source[start - 1];
        if ((before >= 'A' && before <= 'Z') || (before >= 'a' && before <= 'z') ||
            (before >= '0' && before <= '9') || before == '_')
          continue;
      }
      size_t pos = at;
      std::string first, second;
      if (!ReadLiteral(source, pos, first)) continue;
      // Text needs two literals; a call with a variable argument is skipped.
      if (!message && !(Follows(source, pos, ',') && ReadLiteral(source, pos, second))) continue;
      if (!Follows(source, pos, ')')) continue;
      // Matches only move forward, so lines are counted once per pass from where the last match
      // stopped.
      for (; counted < start; ++counted) line += source[counted] == '\n';
      if (message)
        uses.push_back({kMessageSection, DecodeUtf8(first), line});
      else
        uses.push_back({DecodeUtf8(first), DecodeUtf8(second), line});
    }
  }
  return uses;
}

}  // namespace zel::lang
