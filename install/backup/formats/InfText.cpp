#include "install/backup/formats/InfText.h"

#include <cstdint>

namespace zel {
namespace {

wchar_t LowerAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? c - L'A' + L'a' : c; }

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == 0; }

std::wstring Unquote(const std::wstring& s) {
  if (s.size() >= 2 && s.front() == L'"' && s.back() == L'"') return s.substr(1, s.size() - 2);
  return s;
}

// Appends one code point, as a surrogate pair where wchar_t is 16 bits wide.
void PutCodePoint(std::wstring& out, uint32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (sizeof(wchar_t) == 2 && cp > 0xFFFF) {
    cp -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (cp >> 10));
    out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<wchar_t>(cp);
  }
}

std::wstring DecodeUtf8(const std::string& bytes, size_t from) {
  std::wstring out;
  out.reserve(bytes.size() - from);
  size_t i = from;
  while (i < bytes.size()) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2
                : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + extra >= bytes.size()) {
      PutCodePoint(out, 0xFFFD);
      ++i;
      continue;
    }
    uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char n = static_cast<unsigned char>(bytes[i + k]);
      if ((n & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = cp << 6 | (n & 0x3F);
    }
    if (!ok) {
      PutCodePoint(out, 0xFFFD);
      ++i;
      continue;
    }
    PutCodePoint(out, cp);
    i += extra + 1;
  }
  return out;
}

std::wstring DecodeUtf16Le(const std::string& bytes, size_t from) {
  std::wstring out;
  out.reserve((bytes.size() - from) / 2);
  for (size_t i = from; i + 1 < bytes.size(); i += 2) {
    uint32_t unit = static_cast<unsigned char>(bytes[i]) |
                    static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out += static_cast<wchar_t>(unit);
  }
  return out;
}

// Cuts the text into logical lines: CR, LF or CR LF end a line; a "\" as the last character
// (blanks after it allowed) outside quotes joins the next line.
std::vector<std::wstring> LogicalLines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  std::wstring cur;
  size_t i = 0;
  while (i <= text.size()) {
    bool end = i == text.size();
    wchar_t c = end ? L'\n' : text[i];
    if (c == L'\r' || c == L'\n') {
      if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
      size_t last = cur.find_last_not_of(L" \t");
      bool inQuotes = false;
      size_t semicolon = std::wstring::npos;
      for (size_t k = 0; k < cur.size(); ++k) {
        if (cur[k] == L'"') inQuotes = !inQuotes;
        if (cur[k] == L';' && !inQuotes) {
          semicolon = k;
          break;
        }
      }
      bool joins = !end && last != std::wstring::npos && cur[last] == L'\\' &&
                   (semicolon == std::wstring::npos || semicolon > last);
      if (joins) {
        cur.erase(last);
      } else {
        lines.push_back(cur);
        cur.clear();
      }
    } else {
      cur += c;
    }
    ++i;
  }
  return lines;
}

}  // namespace

bool SameTextNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

std::wstring TrimBlanks(const std::wstring& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

TInfText::TInfText(const std::wstring& text) {
  TInfSection* cur = nullptr;
  for (const std::wstring& raw : LogicalLines(text)) {
    std::wstring line = TrimBlanks(raw);
    if (line.empty() || line[0] == L';') continue;
    if (line[0] == L'[') {
      size_t close = line.find(L']');
      std::wstring name = TrimBlanks(line.substr(1, close == std::wstring::npos ? std::wstring::npos
                                                                                 : close - 1));
      cur = nullptr;
      for (TInfSection& s : FSections)
        if (SameTextNoCase(s.Name, name)) cur = &s;
      if (!cur) {
        FSections.push_back(TInfSection{name, {}});
        cur = &FSections.back();
      }
      continue;
    }
    // Lines before the first section belong to none, as the profile functions see them.
    if (!cur) continue;
    TInfLine l;
    size_t eq = line.find(L'=');
    size_t semicolon = line.find(L';');
    if (eq == std::wstring::npos || (semicolon != std::wstring::npos && semicolon < eq)) {
      // A line without a value; a comment after it is not part of the name.
      l.Key = Unquote(TrimBlanks(line.substr(0, semicolon)));
    } else {
      l.Key = Unquote(TrimBlanks(line.substr(0, eq)));
      l.Value = Unquote(TrimBlanks(line.substr(eq + 1)));
    }
    if (!l.Key.empty()) cur->Lines.push_back(l);
  }
}

const TInfSection* TInfText::Section(const std::wstring& name) const {
  for (const TInfSection& s : FSections)
    if (SameTextNoCase(s.Name, name)) return &s;
  return nullptr;
}

std::vector<std::wstring> TInfText::Keys(const std::wstring& section) const {
  std::vector<std::wstring> keys;
  if (const TInfSection* s = Section(section))
    for (const TInfLine& l : s->Lines) keys.push_back(l.Key);
  return keys;
}

std::wstring TInfText::Value(const std::wstring& section, const std::wstring& key,
                             const std::wstring& def) const {
  if (const TInfSection* s = Section(section))
    for (const TInfLine& l : s->Lines)
      if (SameTextNoCase(l.Key, key)) return l.Value;
  return def;
}

std::wstring InfBytesToText(const std::string& bytes, TAnsiDecoder ansi) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE)
    return DecodeUtf16Le(bytes, 2);
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
      static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF)
    return DecodeUtf8(bytes, 3);
  if (ansi) return ansi(bytes);
  std::wstring out;
  out.reserve(bytes.size());
  for (char c : bytes) out += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return out;
}

}  // namespace zel
