/*
 * Holds translated texts in a nested map (language, then section, then item) and converts between
 * that table and a line-based UTF-8 text form. ParseLangData reads one line at a time, keeping the
 * current language and section set by earlier @language and [section] lines, unescapes each value,
 * and hands decoded wide strings to TLangTable::Set. Faults and duplicates are recorded as issues,
 * never thrown. WriteLangData walks the table in language order and escapes values so the parser's
 * trimming and escape rules read them back unchanged.
 */
#include "ui/lang/formats/LangData.h"

#include <cstdint>

#include "service/formats/UrlEncode.h"
#include "ui/lang/formats/LangTables.h"

namespace zel::lang {

const wchar_t* const kMessageSection = L"Messages";

namespace {

// A shared empty language, so Language can return a reference for a missing number without
// inserting into the map.
const TLangTable::TLanguage& NoTexts() {
  static const TLangTable::TLanguage none;
  return none;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool IsNameChar(char c) {
  // Blanks, '=', brackets and control bytes would break a line apart on reading back; bytes 0x80
  // and above pass, so UTF-8 names are accepted.
  return !IsBlank(c) && c != '=' && c != '[' && c != ']' && static_cast<unsigned char>(c) >= 0x20;
}

bool IsName(const std::string& s) {
  // A name starting with ';' or '@' would be read back as a comment or a directive.
  if (s.empty() || s[0] == ';' || s[0] == '@') return false;
  for (char c : s)
    if (!IsNameChar(c)) return false;
  return true;
}

void AppendCodePoint(std::wstring& out, uint32_t cp) {
  // With 2-byte wchar_t a code point above U+FFFF becomes a surrogate pair: U+1F600 less 0x10000
  // is 0xF600, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
  if constexpr (sizeof(wchar_t) == 2) {
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (cp >> 10));
      out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
      return;
    }
  }
  out += static_cast<wchar_t>(cp);
}

// Unescapes a value; false on an unknown escape (kept as written).
bool Unescape(const std::string& raw, std::string& out) {
  bool ok = true;
  out.clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    // A lone backslash at the very end has nothing to escape: it is kept and counted as a fault.
    if (raw[i] != '\\' || i + 1 == raw.size()) {
      if (raw[i] == '\\') ok = false;
      out += raw[i];
      continue;
    }
    switch (raw[++i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 's': out += ' '; break;
      case '\\': out += '\\'; break;
      // For example "\q" stays "\q" in the text.
      default:
        ok = false;
        out += '\\';
        out += raw[i];
    }
  }
  return ok;
}

std::string Escape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c == ' ' && (i == 0 || i + 1 == text.size())) out += "\\s";
    else out += c;
  }
  return out;
}

}  // namespace

void TLangTable::Set(int lang, const std::wstring& section, const std::wstring& item,
                     const std::wstring& text) {
  if (lang < 1 || lang > kLanguageCount) return;
  FLanguages[lang][section][item] = text;
}

const std::wstring* TLangTable::Find(int lang, const std::wstring& section,
                                     const std::wstring& item) const {
  auto l = FLanguages.find(lang);
  if (l == FLanguages.end()) return nullptr;
  auto s = l->second.find(section);
  if (s == l->second.end()) return nullptr;
  auto i = s->second.find(item);
  return i == s->second.end() ? nullptr : &i->second;
}

bool TLangTable::HasLanguage(int lang) const { return FLanguages.count(lang) != 0; }

const TLangTable::TLanguage& TLangTable::Language(int lang) const {
  auto l = FLanguages.find(lang);
  return l == FLanguages.end() ? NoTexts() : l->second;
}

// Replacement happens per item: sections and items that the other table lacks keep their texts.
void TLangTable::Merge(const TLangTable& other) {
  for (const auto& [lang, sections] : other.FLanguages)
    for (const auto& [section, items] : sections)
      for (const auto& [item, text] : items) FLanguages[lang][section][item] = text;
}

bool TLangTable::Empty() const { return FLanguages.empty(); }

TLangParse ParseLangData(const std::string& utf8, TLangMask languages) {
  TLangParse result;
  auto issue = [&](int line, std::string text) {
    result.Issues.push_back({line, std::move(text)});
  };
  size_t pos = 0;
  // A UTF-8 byte order mark at the start is skipped.
  if (utf8.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
  int lineNo = 0;
  int lang = 0;
  bool langFault = false;  // the language line before was faulty: its texts are skipped quietly
  std::string section;
  std::map<int, std::map<std::string, std::map<std::string, int>>> seen;  // for duplicates
  // "<=" also reads a last line that has no newline; a trailing newline yields one more empty
  // line, which is skipped.
  while (pos <= utf8.size()) {
    size_t end = utf8.find('\n', pos);
    if (end == std::string::npos) end = utf8.size();
    std::string line = utf8.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;

    if (line[0] == '@') {
      section.clear();
      lang = 0;
      // Every @ line drops the current language and section first, and only a fully valid one
      // clears the fault, so texts under a rejected language line are skipped without one issue
      // each.
      langFault = true;
      std::string rest = line.substr(1);
      size_t sp = rest.find_first_of(" \t");
      // With no blank, sp is npos and the whole rest is compared, so a bare "@language" matches
      // the word but is refused for lacking a number.
      if (rest.compare(0, sp, "language") != 0 || sp == std::string::npos) {
        issue(lineNo, "unknown directive");
        continue;
      }
      rest = Trim(rest.substr(sp));
      size_t digits = 0;
      // At most three digits are taken, so stoi cannot overflow; "1234" and "3x" then fail because
      // the character after the digits is not a blank.
      while (digits < rest.size() && digits < 3 && rest[digits] >= '0' && rest[digits] <= '9')
        ++digits;
      int n = digits ? std::stoi(rest.substr(0, digits)) : 0;
      std::string code = Trim(rest.substr(digits));
      if (n < 1 || n > kLanguageCount || (digits < rest.size() && !IsBlank(rest[digits]))) {
        issue(lineNo, "language number must be 1 to 18");
        continue;
      }
      // The code must match the fixed table: "@language 3 fr" reports "language 3 has the code
      // de".
      if (EncodeUtf8(LanguageCode(n)) != code) {
        issue(lineNo, "language " + std::to_string(n) + " has the code " +
                          EncodeUtf8(LanguageCode(n)));
        continue;
      }
      lang = n;
      langFault = false;
      continue;
    }

    // Another language's texts: neither decoded nor checked (the build checks every language).
    if (lang != 0 && !(languages & LangBit(lang))) continue;

    if (line[0] == '[') {
      std::string name = line.size() >= 2 && line.back() == ']'
                             ? line.substr(1, line.size() - 2) : std::string();
      if (!IsName(name)) {
        issue(lineNo, "faulty section name");
        // Clearing the section makes the following items report "text outside a section" rather
        // than joining the previous section.
        section.clear();
        continue;
      }
      section = name;
      continue;
    }

    size_t eq = line.find('=');
    // A line without '=' gives an empty key, which IsName refuses.
    std::string key = eq == std::string::npos ? std::string() : Trim(line.substr(0, eq));
    if (!IsName(key)) {
      issue(lineNo, "expected [section], @language or item = text");
      continue;
    }
    if (lang == 0) {
      // Only the first such item is reported; langFault silences the rest until a valid @language
      // line.
      if (!langFault) issue(lineNo, "text before any @language line");
      langFault = true;
      continue;
    }
    if (section.empty()) {
      issue(lineNo, "text outside a section");
      continue;
    }
    std::string text;
    // The text is stored even with an unknown escape, the escape kept as written.
    if (!Unescape(Trim(line.substr(eq + 1)), text)) issue(lineNo, "unknown escape");
    // Counting by the raw UTF-8 names reports the second and each later copy; Set overwrites, so
    // the last copy wins.
    if (seen[lang][section][key]++) issue(lineNo, "item " + section + "/" + key + " given twice");
    result.Table.Set(lang, DecodeUtf8(section), DecodeUtf8(key), DecodeUtf8(text));
  }
  return result;
}

std::string WriteLangData(const TLangTable& table) {
  std::string out;
  // Languages are written in number order; sections and items follow the map order of their wide
  // names.
  for (int lang = 1; lang <= kLanguageCount; ++lang) {
    if (!table.HasLanguage(lang)) continue;
    out += "@language " + std::to_string(lang) + " " + EncodeUtf8(LanguageCode(lang)) + "\n";
    for (const auto& [section, items] : table.Language(lang)) {
      out += "[" + EncodeUtf8(section) + "]\n";
      for (const auto& [item, text] : items)
        out += EncodeUtf8(item) + " = " + Escape(EncodeUtf8(text)) + "\n";
    }
    out += "\n";
  }
  return out;
}

std::wstring DecodeUtf8(const std::string& bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  size_t i = 0;
  const size_t n = bytes.size();
  while (i < n) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out += static_cast<wchar_t>(b);
      ++i;
      continue;
    }
    // Lead bytes 0xC2..0xDF take one continuation byte, 0xE0..0xEF two, and 0xF0..0xF4 three;
    // 0x80..0xC1 and 0xF5..0xFF cannot start a sequence.
    int extra = b >= 0xF0 && b <= 0xF4 ? 3 : b >= 0xE0 ? (b <= 0xEF ? 2 : -1) : b >= 0xC2 ? 1 : -1;
    uint32_t cp = extra == 3 ? b & 0x07u : extra == 2 ? b & 0x0Fu : b & 0x1Fu;
    bool ok = extra > 0;
    for (int k = 1; ok && k <= extra; ++k) {
      if (i + k >= n) { ok = false; break; }
      unsigned char c = static_cast<unsigned char>(bytes[i + k]);
      if ((c & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (c & 0x3Fu);
    }
    // Overlong forms, values above U+10FFFF and surrogates are refused: E0 80 80 decodes to 0,
    // below 0x800.
    if (ok && ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
               (cp >= 0xD800 && cp <= 0xDFFF)))
      ok = false;
    // Only the lead byte is consumed, so E0 80 80 becomes three U+FFFD, the two continuation bytes
    // each failing as lead bytes.
    if (!ok) {
      out += L'\xFFFD';
      ++i;  // resynchronise on the next byte
      continue;
    }
    AppendCodePoint(out, cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

std::string EncodeUtf8(const std::wstring& text) { return Utf16ToUtf8(text); }

}  // namespace zel::lang
