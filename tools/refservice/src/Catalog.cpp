#include "Catalog.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "Codec.h"
#include "Zip.h"

namespace zel::refsvc {

namespace {

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

bool EndsWithNoCase(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && Upper(s.substr(s.size() - tail.size())) == Upper(tail);
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool IsNewer(const TPackage& p, const TRequestDevice& d) {
  if (d.Date.empty()) return true;  // no driver installed at all
  std::string installed = InstalledDateKey(d.Date);
  if (installed.empty()) return CompareVersions(p.Inf.Version, d.Version) > 0 || d.Version.empty();
  if (p.Inf.Date != installed) return p.Inf.Date > installed;
  return CompareVersions(p.Inf.Version, d.Version) > 0;
}

// Which of the texts an answer carries holds markup: answers are read by searching for tag
// texts without entity decoding, so such a value cannot be escaped, only refused.
const char* MarkupIn(const TPackage& p) {
  const std::pair<const char*, const std::string*> texts[] = {
      {"Provider", &p.Inf.Provider}, {"DriverVer version", &p.Inf.Version}, {"path", &p.InfPath}};
  for (const auto& [what, text] : texts) {
    if (text->find_first_of("<>&") != std::string::npos) return what;
  }
  return nullptr;
}

}  // namespace

std::string InstalledDateKey(const std::string& date) {
  int m = 0, d = 0, y = 0, n = 0;
  char s1 = 0, s2 = 0;
  if (std::sscanf(date.c_str(), "%d%c%d%c%d%n", &m, &s1, &d, &s2, &y, &n) != 5 ||
      n != static_cast<int>(date.size()) || s1 != s2 || (s1 != '-' && s1 != '/') || m < 1 ||
      m > 12 || d < 1 || d > 31 || y < 1000 || y > 9999) {
    return {};
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

int CompareVersions(const std::string& a, const std::string& b) {
  size_t pa = 0, pb = 0;
  while (pa < a.size() || pb < b.size()) {
    auto next = [](const std::string& s, size_t& p) {
      unsigned long long v = 0;
      while (p < s.size() && s[p] != '.') {
        if (std::isdigit(static_cast<unsigned char>(s[p]))) v = v * 10 + (s[p] - '0');
        ++p;
      }
      if (p < s.size()) ++p;
      return v;
    };
    unsigned long long va = next(a, pa), vb = next(b, pb);
    if (va != vb) return va < vb ? -1 : 1;
  }
  return 0;
}

TCatalog TCatalog::Load(const std::string& dir, std::vector<std::string>& warnings) {
  DIR* d = opendir(dir.c_str());
  if (!d) throw std::runtime_error("cannot list the catalog folder " + dir);
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    struct stat st {};
    if (EndsWithNoCase(name, ".zip") && stat((dir + "/" + name).c_str(), &st) == 0 &&
        S_ISREG(st.st_mode)) {
      names.push_back(name);
    }
  }
  closedir(d);
  std::sort(names.begin(), names.end());

  TCatalog catalog;
  for (const auto& name : names) {
    std::string path = dir + "/" + name;
    try {
      std::string bytes = ReadWholeFile(path);
      TZipArchive zip(bytes);
      std::string md5 = Md5HexUpper(bytes);
      for (const auto& entry : zip.Entries()) {
        if (!EndsWithNoCase(entry.Name, ".inf")) continue;
        TPackage p;
        try {
          p.Inf = ReadInf(zip.Extract(entry));
        } catch (const std::exception& e) {
          warnings.push_back(name + ": " + entry.Name + ": " + e.what());
          continue;
        }
        p.Id = static_cast<int>(catalog.FPackages.size()) + 1;
        p.Archive = name;
        p.ArchivePath = path;
        p.InfPath = entry.Name;
        std::replace(p.InfPath.begin(), p.InfPath.end(), '/', '\\');
        if (const char* what = MarkupIn(p)) {
          warnings.push_back(name + ": " + entry.Name + ": its " + what +
                             " holds \"<\", \">\" or \"&\"; package skipped");
          continue;
        }
        p.Size = bytes.size();
        p.Md5 = md5;
        catalog.FPackages.push_back(std::move(p));
      }
    } catch (const std::exception& e) {
      warnings.push_back(name + ": " + e.what());
    }
  }
  for (size_t i = 0; i < catalog.FPackages.size(); ++i) {
    for (const auto& id : catalog.FPackages[i].Inf.Ids) catalog.FById[Upper(id)].push_back(i);
  }
  return catalog;
}

const TPackage* TCatalog::FindArchive(const std::string& name) const {
  for (const auto& p : FPackages) {
    if (p.Archive == name) return &p;
  }
  return nullptr;
}

std::optional<TOffer> TCatalog::BestOffer(const TRequestDevice& device) const {
  std::optional<TOffer> best;
  auto consider = [&](const std::vector<std::string>& ids, uint32_t base) {
    for (size_t i = 0; i < ids.size(); ++i) {
      auto it = FById.find(Upper(ids[i]));
      if (it == FById.end()) continue;
      for (size_t index : it->second) {
        const TPackage& p = FPackages[index];
        if (!IsNewer(p, device)) continue;
        uint32_t rank = base + static_cast<uint32_t>(i);
        bool better = !best || rank < best->Rank ||
                      (rank == best->Rank &&
                       std::make_tuple(p.Inf.Date,
                                       CompareVersions(p.Inf.Version, best->Package->Inf.Version)) >
                           std::make_tuple(best->Package->Inf.Date, 0));
        if (better) best = TOffer{&p, ids[i], rank};
      }
    }
  };
  consider(SplitIdList(device.HardwareIds), 0);
  consider(SplitIdList(device.CompatibleIds), 0x1000);
  return best;
}

}  // namespace zel::refsvc
