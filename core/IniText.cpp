#include "core/IniText.h"

namespace zel {
namespace {

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return s;
}

std::wstring Trim(const std::wstring& s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && (s[b] == L' ' || s[b] == L'\t')) ++b;
  while (e > b && (s[e - 1] == L' ' || s[e - 1] == L'\t')) --e;
  return s.substr(b, e - b);
}

}  // namespace

void TIniText::Load(const std::wstring& text) {
  FSections.clear();
  std::map<std::wstring, std::wstring>* current = nullptr;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find_first_of(L"\r\n", pos);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (end < text.size() && text[end] == L'\r' && pos < text.size() && text[pos] == L'\n') ++pos;
    if (line.empty() || line[0] == L';') continue;
    if (line[0] == L'[') {
      size_t close = line.find(L']');
      if (close == std::wstring::npos) continue;
      current = &FSections[Lower(Trim(line.substr(1, close - 1)))];
      continue;
    }
    size_t eq = line.find(L'=');
    if (current == nullptr || eq == std::wstring::npos) continue;
    current->emplace(Lower(Trim(line.substr(0, eq))), Trim(line.substr(eq + 1)));
  }
}

std::wstring TIniText::ReadString(const std::wstring& section, const std::wstring& key,
                                  const std::wstring& def) const {
  auto s = FSections.find(Lower(section));
  if (s == FSections.end()) return def;
  auto k = s->second.find(Lower(key));
  return k == s->second.end() ? def : k->second;
}

bool TIniText::HasSection(const std::wstring& section) const {
  return FSections.count(Lower(section)) != 0;
}

TTextBom DetectBom(const std::string& bytes, size_t* bomSize) {
  auto starts = [&](const char* bom, size_t n) { return bytes.compare(0, n, bom, n) == 0; };
  TTextBom kind = TTextBom::None;
  size_t n = 0;
  if (bytes.size() >= 3 && starts("\xEF\xBB\xBF", 3)) {
    kind = TTextBom::Utf8;
    n = 3;
  } else if (bytes.size() >= 2 && starts("\xFF\xFE", 2)) {
    kind = TTextBom::Utf16LE;
    n = 2;
  } else if (bytes.size() >= 2 && starts("\xFE\xFF", 2)) {
    kind = TTextBom::Utf16BE;
    n = 2;
  }
  if (bomSize != nullptr) *bomSize = n;
  return kind;
}

}  // namespace zel
