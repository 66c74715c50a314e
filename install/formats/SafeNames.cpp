#include "install/formats/SafeNames.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace zel {
namespace {

constexpr size_t kMaxNameLength = 120;

struct TUpcasePair {
  uint16_t From;
  uint16_t To;
};
// Made at build time from Unicode's character data (install/formats/upcase-table.py).
constexpr TUpcasePair kUpcase[] = {
#include "install/formats/UpcaseTable.inc"
};

// The file system folds case through a one-to-one upper-case table of UTF-16 code units, so
// "\u0434.zip" and "\u0414.zip" name one file; so must our names.
wchar_t FoldCase(wchar_t c) {
  if (c < L'a') return c;
  if (c <= L'z') return static_cast<wchar_t>(c - 32);
  // Where wchar_t is wider than a UTF-16 code unit, characters beyond it stay as they are.
  const uint32_t wide = static_cast<uint32_t>(c);
  if ((wide >> 16) != 0) return c;
  const uint16_t unit = static_cast<uint16_t>(wide);
  auto it = std::lower_bound(std::begin(kUpcase), std::end(kUpcase), unit,
                             [](const TUpcasePair& p, uint16_t u) { return p.From < u; });
  return it != std::end(kUpcase) && it->From == unit ? static_cast<wchar_t>(it->To) : c;
}

bool IsForbiddenChar(wchar_t c) {
  return c < 32 || c == 127 || c == L'<' || c == L'>' || c == L':' || c == L'"' || c == L'/' ||
         c == L'\\' || c == L'|' || c == L'?' || c == L'*';
}

// CON, PRN, AUX, NUL, COM1-9, LPT1-9, alone or before any extension ("nul.zip" is NUL too).
bool IsReservedDeviceName(const std::wstring& name) {
  std::wstring base = name.substr(0, name.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  for (wchar_t& c : base) c = FoldCase(c);
  if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL") return true;
  if (base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) &&
      base[3] >= L'1' && base[3] <= L'9')
    return true;
  return false;
}

bool EndsWithNoCase(const std::wstring& s, const std::wstring& tail) {
  return s.size() >= tail.size() && SameNameNoCase(s.substr(s.size() - tail.size()), tail);
}

}  // namespace

bool SameNameNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

std::wstring ArchiveNameFromUrl(const std::wstring& url) {
  size_t slash = url.rfind(L'/');
  return slash == std::wstring::npos ? url : url.substr(slash + 1);
}

std::wstring SafeLocalName(const std::wstring& name) {
  std::wstring out;
  for (wchar_t c : name) out += IsForbiddenChar(c) ? L'_' : c;
  if (out.size() > kMaxNameLength) {
    // Keep the extension: it names the kind of archive.
    size_t dot = out.rfind(L'.');
    std::wstring ext = dot != std::wstring::npos && out.size() - dot <= 10 ? out.substr(dot) : L"";
    out = out.substr(0, kMaxNameLength - ext.size()) + ext;
  }
  // Windows drops trailing dots and blanks, which would make "a.zip." the file "a.zip".
  while (!out.empty() && (out.back() == L'.' || out.back() == L' ')) out.pop_back();
  while (!out.empty() && out.front() == L' ') out.erase(out.begin());
  if (out.empty()) out = L"archive";
  if (IsReservedDeviceName(out)) out = L"_" + out;
  if (EndsWithNoCase(out, L".part")) out += L"_";
  return out;
}

std::wstring UnpackDirName(const std::wstring& fileName) {
  size_t dot = fileName.rfind(L'.');
  if (dot == std::wstring::npos || dot == 0) return fileName;
  std::wstring dir = fileName.substr(0, dot);
  while (!dir.empty() && (dir.back() == L'.' || dir.back() == L' ')) dir.pop_back();
  if (dir.empty()) return fileName;
  if (IsReservedDeviceName(dir)) dir = L"_" + dir;
  return dir;
}

std::wstring UniqueName(const std::wstring& name, const std::vector<std::wstring>& used) {
  auto taken = [&](const std::wstring& candidate) {
    for (const std::wstring& u : used)
      if (SameNameNoCase(u, candidate)) return true;
    return false;
  };
  if (!taken(name)) return name;
  size_t dot = name.rfind(L'.');
  if (dot == 0) dot = std::wstring::npos;
  std::wstring stem = dot == std::wstring::npos ? name : name.substr(0, dot);
  std::wstring ext = dot == std::wstring::npos ? L"" : name.substr(dot);
  for (unsigned n = 2;; ++n) {
    std::wstring candidate = stem + L"~" + std::to_wstring(n) + ext;
    if (!taken(candidate)) return candidate;
  }
}

bool NormalizeRelativePath(const std::wstring& path, std::wstring& out) {
  if (path.empty() || path[0] == L'/' || path[0] == L'\\') return false;
  std::wstring result;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of(L"/\\", start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == L".") continue;
    if (part == L"..") return false;
    for (wchar_t c : part)
      if (IsForbiddenChar(c)) return false;
    if (part.back() == L'.' || part.back() == L' ') return false;
    if (IsReservedDeviceName(part)) return false;
    if (!result.empty()) result += L'\\';
    result += part;
  }
  if (result.empty()) return false;
  out = result;
  return true;
}

}  // namespace zel
