#pragma once
// An INF (or any INI-style) file read into sections, keys and raw values. Pure C++: INF files
// come from outside (driver packages, backups), so this also builds natively and is fuzzed.
//
// Reading follows what the system's profile functions give a caller, so values keep their
// inline comments (StripInfComment removes them) and only whole-line comments are dropped.
// Beyond the profile functions: sections of the same name are merged (INF files may repeat a
// section), "\" at the end of a line joins the next one, and a value wrapped in double quotes
// loses them.
#include <string>
#include <vector>

namespace zel {

struct TInfLine {
  std::wstring Key;    // before the first "=", trimmed, quotes removed; the whole line without one
  std::wstring Value;  // after the first "=", trimmed, quotes removed; empty without one
};

struct TInfSection {
  std::wstring Name;  // as first written, trimmed
  std::vector<TInfLine> Lines;
};

class TInfText {
 public:
  // Parses text already decoded (see InfBytesToText).
  explicit TInfText(const std::wstring& text);

  // Names compare without regard to ASCII letter case, as the system's INF reader does.
  const TInfSection* Section(const std::wstring& name) const;
  // Key names of a section in file order (duplicates kept); empty when the section is absent.
  std::vector<std::wstring> Keys(const std::wstring& section) const;
  // Value of the first line with that key; def when the section or key is absent.
  std::wstring Value(const std::wstring& section, const std::wstring& key,
                     const std::wstring& def = L"") const;
  const std::vector<TInfSection>& Sections() const { return FSections; }

 private:
  std::vector<TInfSection> FSections;
};

// Decodes an INF file's bytes: UTF-16LE with its byte-order mark, UTF-8 with its mark, else
// 8-bit text through ansi (each byte as the code point of the same value when ansi is null).
// Malformed input never fails: it decodes to something, possibly replacement characters.
using TAnsiDecoder = std::wstring (*)(const std::string& bytes);
std::wstring InfBytesToText(const std::string& bytes, TAnsiDecoder ansi = nullptr);

// ASCII-only helpers shared by the backup's rules.
bool SameTextNoCase(const std::wstring& a, const std::wstring& b);
std::wstring TrimBlanks(const std::wstring& s);

}  // namespace zel
