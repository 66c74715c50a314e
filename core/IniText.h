#pragma once
// An INI text held in memory: "[section]" lines and "key=value" lines. Pure C++.
#include <map>
#include <string>

namespace zel {

class TIniText {
 public:
  // Replaces the content. Lines end with CR LF, LF or CR; blanks around names and values are
  // dropped; lines outside a section, comment lines (";") and lines without "=" are skipped.
  // Section and key names compare without regard to ASCII case; the first of two equal keys wins.
  void Load(const std::wstring& text);
  std::wstring ReadString(const std::wstring& section, const std::wstring& key,
                          const std::wstring& def = L"") const;
  bool HasSection(const std::wstring& section) const;

 private:
  std::map<std::wstring, std::map<std::wstring, std::wstring>> FSections;
};

enum class TTextBom { None, Utf8, Utf16LE, Utf16BE };

// The byte-order mark at the start of bytes, and its length in bytes.
TTextBom DetectBom(const std::string& bytes, size_t* bomSize);

}  // namespace zel
