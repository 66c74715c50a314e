#include "install/backup/formats/BackupRules.h"

namespace zel {
namespace {

bool AllDigits(const std::wstring& s) {
  if (s.empty()) return false;
  for (wchar_t c : s)
    if (c < L'0' || c > L'9') return false;
  return true;
}

// Ids are at most 6 digits long in practice; anything longer is no id we know.
long long IdNumber(const std::wstring& digits) {
  size_t first = digits.find_first_not_of(L'0');
  if (first == std::wstring::npos) return 0;
  if (digits.size() - first > 9) return -1;
  return std::stoll(digits.substr(first));
}

void ReplaceAll(std::wstring& s, const std::wstring& from, const std::wstring& to) {
  for (size_t pos = s.find(from); pos != std::wstring::npos; pos = s.find(from, pos))
    s.replace(pos, from.size(), to);
}

bool IsReservedDeviceName(const std::wstring& name) {
  // The system reserves these names with any extension ("CON.txt" is the console too).
  std::wstring base = TrimBlanks(name.substr(0, name.find(L'.')));
  static const wchar_t* const kReserved[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$",
                                             L"CONOUT$"};
  for (const wchar_t* r : kReserved)
    if (SameTextNoCase(base, r)) return true;
  if (base.size() == 4 && base[3] >= L'1' && base[3] <= L'9')
    return SameTextNoCase(base.substr(0, 3), L"COM") || SameTextNoCase(base.substr(0, 3), L"LPT");
  return false;
}

bool OnlyDots(const std::wstring& s) { return s.find_first_not_of(L'.') == std::wstring::npos; }

}  // namespace

std::wstring DirIdToPath(long long id, const TDirIdEnv& env) {
  const std::wstring root = env.SystemDrive.empty() ? L"" : env.SystemDrive + L"\\";
  const std::wstring spool = env.SysDir.empty() ? L"" : env.SysDir + L"spool\\";
  const std::wstring spoolDrivers =
      spool.empty() || env.SpoolArch.empty() ? L"" : spool + L"drivers\\" + env.SpoolArch + L"\\";
  auto under = [](const std::wstring& base, const wchar_t* sub) {
    return base.empty() ? std::wstring() : base + sub;
  };
  switch (id) {
    case 10: return env.WinDir;
    case 11: return env.SysDir;
    case 12: return under(env.SysDir, L"drivers\\");
    case 17: return under(env.WinDir, L"inf\\");
    case 18: return under(env.WinDir, L"help\\");
    case 20: return under(env.WinDir, L"fonts\\");
    case 23: return under(env.SysDir, L"color\\");
    case 24:
    case 30: return root;
    case 50: return under(env.WinDir, L"system\\");
    case 51: return spool;
    case 52:
    case 66002: return spoolDrivers;
    case 66000: return env.PrinterDriverDir;
    case 66001: return env.PrintProcessorDir;
    default: break;
  }
  auto shell = env.ShellFolders.find(id);
  return shell == env.ShellFolders.end() ? std::wstring() : shell->second;
}

std::wstring StripInfComment(const std::wstring& value) {
  return TrimBlanks(value.substr(0, value.find(L';')));
}

std::wstring ResolveDestDir(const std::wstring& value, const std::wstring& defDir,
                            const TDirIdEnv& env) {
  std::wstring v = TrimBlanks(value);
  if (v.empty()) return L"";
  size_t before;
  do {
    before = v.size();
    ReplaceAll(v, L" ,", L",");
    ReplaceAll(v, L", ", L",");
  } while (v.size() != before);
  size_t comma = v.find(L',');
  if (comma == std::wstring::npos) return AllDigits(v) ? DirIdToPath(IdNumber(v), env) : L"";
  std::wstring id = TrimBlanks(v.substr(0, comma));
  if (!AllDigits(id)) return defDir;
  std::wstring base = DirIdToPath(IdNumber(id), env);
  if (base.empty()) return L"";
  std::wstring sub = v.substr(comma + 1);
  // A sub-path that climbs out would let an INF send the search (and what it finds into the
  // backup) anywhere on the disk.
  size_t start = 0;
  for (;;) {
    size_t end = sub.find_first_of(L"\\/", start);
    if (TrimBlanks(sub.substr(start, end == std::wstring::npos ? end : end - start)) == L"..")
      return L"";
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  return sub.empty() ? base : JoinPath(base, sub);
}

std::wstring BackupFolderName(const std::wstring& devName) {
  std::wstring name = devName;
  for (wchar_t& c : name)
    if (c < 0x20 || c == 0x7F || std::wstring(L"\"*/:<>?[\\]|").find(c) != std::wstring::npos)
      c = L'_';
  name = TrimBlanks(name);
  // The system drops dots and blanks at the end of a name; "a." would quietly become "a".
  while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
  if (name.empty() || OnlyDots(name)) return L"Unnamed device";
  if (IsReservedDeviceName(name)) name = L"_" + name;
  return name;
}

bool IsPlainFileName(const std::wstring& name) {
  if (name.empty() || OnlyDots(name)) return false;
  for (wchar_t c : name)
    if (c < 0x20 || c == L'\\' || c == L'/' || c == L':') return false;
  return true;
}

std::wstring JoinPath(const std::wstring& a, const std::wstring& b) {
  if (a.empty()) return b;
  if (a.back() == L'\\' || a.back() == L'/') return a + b;
  return a + L"\\" + b;
}

std::wstring InfPlatformOf(unsigned short processorArchitecture) {
  switch (processorArchitecture) {
    case 0: return L"x86";
    case 6: return L"ia64";
    case 9: return L"amd64";
    case 12: return L"arm64";
    default: return L"";
  }
}

std::vector<std::wstring> SourceDiskFileNames(const TInfText& inf, const std::wstring& platform) {
  std::vector<std::wstring> names;
  auto addFrom = [&](const std::wstring& section) {
    for (const std::wstring& k : inf.Keys(section)) {
      bool seen = false;
      for (const std::wstring& n : names) seen = seen || SameTextNoCase(n, k);
      if (!seen) names.push_back(k);
    }
  };
  addFrom(L"SourceDisksFiles");
  if (!platform.empty()) addFrom(L"SourceDisksFiles." + platform);
  return names;
}

std::wstring InfCatalogFile(const TInfText& inf, const std::wstring& platform) {
  std::vector<std::wstring> keys;
  if (!platform.empty()) keys.push_back(L"CatalogFile.NT" + platform);
  keys.push_back(L"CatalogFile.NT");
  keys.push_back(L"CatalogFile");
  for (const std::wstring& k : keys) {
    std::wstring v = StripInfComment(inf.Value(L"Version", k));
    if (v.size() >= 2 && v.front() == L'"' && v.back() == L'"') v = v.substr(1, v.size() - 2);
    if (!v.empty()) return IsPlainFileName(v) ? v : L"";
  }
  return L"";
}

}  // namespace zel
