/*
 * Picks, for each [Manufacturer] line, the models section chosen on a target, and collects the
 * device ids listed there. InfValueParts splits a value into fields. Applies tests one decoration
 * against the target and fills a TDecoRank. ChooseModelsSection keeps the highest-ranked
 * decoration that applies, and InfDeviceIds reads the chosen sections and gathers the fields after
 * each line's first, deduplicated through HasDeviceId.
 */
#include "install/verify/formats/InfModels.h"

#include "install/backup/formats/BackupRules.h"

namespace zel {
namespace {

std::wstring Unquote(const std::wstring& s) {
  if (s.size() >= 2 && s.front() == L'"' && s.back() == L'"') return s.substr(1, s.size() - 2);
  return s;
}

// A number of a decoration: empty reads as "not given"; anything but digits fails.
bool DecoNumber(const std::wstring& s, bool& given, unsigned long& out) {
  // At most nine digits, so the value fits in 32 bits. An empty part gives 0 with given false and
  // still succeeds.
  given = !s.empty();
  out = 0;
  if (s.size() > 9) return false;
  for (wchar_t c : s) {
    if (c < L'0' || c > L'9') return false;
    out = out * 10 + (c - L'0');
  }
  return true;
}

// Orders decorations by version first, then a named architecture; product type and suite mask play
// no part.
struct TDecoRank {
  unsigned long Major = 0, Minor = 0, Build = 0;
  bool Arch = false;
  bool operator<(const TDecoRank& o) const {
    if (Major != o.Major) return Major < o.Major;
    if (Minor != o.Minor) return Minor < o.Minor;
    if (Build != o.Build) return Build < o.Build;
    return Arch < o.Arch;
  }
};

// NT[arch][.major[.minor[.producttype[.suitemask[.build]]]]]
bool Applies(const std::wstring& deco, const TInfTarget& t, TDecoRank& rank) {
  std::vector<std::wstring> p(1);
  for (wchar_t c : deco) {
    if (c == L'.') p.emplace_back();
    else p.back() += c;
  }
  // Example: "NTamd64.10.0...22000" splits into NTamd64, 10, 0, empty, empty, 22000. What follows
  // "NT" in the first part is the architecture, compared without letter case.
  if (p.size() > 6 || p[0].size() < 2 || !SameTextNoCase(p[0].substr(0, 2), L"NT")) return false;
  std::wstring arch = p[0].substr(2);
  if (!arch.empty() && !SameTextNoCase(arch, t.Arch)) return false;
  rank.Arch = !arch.empty();
  p.resize(6);
  bool gMajor, gMinor, gType, gBuild;
  unsigned long major, minor, type, build;
  if (!DecoNumber(p[1], gMajor, major) || !DecoNumber(p[2], gMinor, minor) ||
      !DecoNumber(p[3], gType, type) || !DecoNumber(p[5], gBuild, build))
    return false;
  // The suite mask (p[4], hexadecimal) names editions; every edition is judged alike here.
  if (gMajor && (major > t.Major || (major == t.Major && gMinor && minor > t.Minor)))
    return false;
  if (gType && type != t.ProductType) return false;
  // A build only counts against a target of the same version; a newer version has every build.
  if (gBuild && (!gMajor || major == t.Major) && (!gMinor || minor == t.Minor) && build > t.Build)
    return false;
  // Only a decoration that passes gets a rank, with missing numbers as 0. Example: a 10.0.19041
  // target rejects build 22000 at 10.0 but accepts it at 6.3.
  rank.Major = major;
  rank.Minor = minor;
  rank.Build = build;
  return true;
}

}  // namespace

std::vector<std::wstring> InfValueParts(const std::wstring& value) {
  std::vector<std::wstring> parts;
  std::wstring v = StripInfComment(value), cur;
  bool quoted = false;
  // The loop runs one past the end so the last field is emitted; an empty value gives one empty
  // part. Commas inside double quotes do not split, and blanks are trimmed before quotes are
  // removed, so blanks inside quotes stay.
  for (size_t i = 0; i <= v.size(); ++i) {
    if (i == v.size() || (v[i] == L',' && !quoted)) {
      parts.push_back(Unquote(TrimBlanks(cur)));
      cur.clear();
      continue;
    }
    if (v[i] == L'"') quoted = !quoted;
    cur += v[i];
  }
  return parts;
}

std::wstring ChooseModelsSection(const std::wstring& value, const TInfTarget& target) {
  std::vector<std::wstring> parts = InfValueParts(value);
  if (parts.empty() || parts[0].empty()) return L"";
  bool found = false;
  TDecoRank best;
  std::wstring bestDeco;
  for (size_t i = 1; i < parts.size(); ++i) {
    TDecoRank r;
    if (parts[i].empty() || !Applies(parts[i], target, r)) continue;
    // Only a strictly higher rank replaces the best, so among equal ranks the first listed wins.
    // The section name uses the decoration as written.
    if (!found || best < r) {
      best = r;
      bestDeco = parts[i];
      found = true;
    }
  }
  if (found) return parts[0] + L"." + bestDeco;
  return SameTextNoCase(target.Arch, L"x86") ? parts[0] : L"";
}

bool HasDeviceId(const std::vector<std::wstring>& ids, const std::wstring& id) {
  for (const std::wstring& i : ids)
    if (SameTextNoCase(i, id)) return true;
  return false;
}

std::vector<std::wstring> InfDeviceIds(const TInfText& inf, const TInfTarget& target) {
  std::vector<std::wstring> ids;
  const TInfSection* mfg = inf.Section(L"Manufacturer");
  if (!mfg) return ids;
  for (const TInfLine& m : mfg->Lines) {
    // "%Mfg% = Models, NTamd64" or, in old INFs, a line naming the section alone.
    std::wstring section = ChooseModelsSection(m.Value.empty() ? m.Key : m.Value, target);
    if (section.empty()) continue;
    const TInfSection* models = inf.Section(section);
    if (!models) continue;
    for (const TInfLine& l : models->Lines) {
      std::vector<std::wstring> parts = InfValueParts(l.Value);
      // Field 0 of a models line is its install section; the ids follow it.
      for (size_t i = 1; i < parts.size(); ++i)
        if (!parts[i].empty() && !HasDeviceId(ids, parts[i])) ids.push_back(parts[i]);
    }
  }
  return ids;
}

}  // namespace zel
