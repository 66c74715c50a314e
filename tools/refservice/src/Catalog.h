#pragma once
// The catalog: a folder of driver archives, each indexed at start by the INF files it holds,
// and the choice of the package to offer a device.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Inf.h"
#include "Request.h"

namespace zel::refsvc {

struct TPackage {
  int Id = 0;               // the service's driver identifier (<iddrv>)
  std::string Archive;      // file name inside the catalog folder
  std::string ArchivePath;  // full path on disk
  std::string InfPath;      // path of the INF inside the archive, "\" between folders
  TInfInfo Inf;
  uint64_t Size = 0;
  std::string Md5;  // 32 upper-case hexadecimal digits
};

struct TOffer {
  const TPackage* Package = nullptr;
  std::string MatchedId;  // the device's own id text that the INF lists
  uint32_t Rank = 0;      // 0.. for hardware ids, 0x1000.. for compatible ids: lower is closer
};

class TCatalog {
 public:
  // Indexes every *.zip of the folder; archives or INF files that cannot be read are skipped
  // with a line in warnings. Throws std::runtime_error when the folder cannot be listed.
  static TCatalog Load(const std::string& dir, std::vector<std::string>& warnings);

  const std::vector<TPackage>& Packages() const { return FPackages; }
  // The archive of that file name, or nullptr: downloads are served from the index only.
  const TPackage* FindArchive(const std::string& name) const;
  // The closest-matching package that is newer than the device's installed driver.
  std::optional<TOffer> BestOffer(const TRequestDevice& device) const;

 private:
  std::vector<TPackage> FPackages;
  std::map<std::string, std::vector<size_t>> FById;  // upper-case id -> packages
};

// Installed driver dates come as the driver key holds them (m-d-yyyy, "-" or "/");
// the result is yyyy-mm-dd, or empty when the text is not such a date.
std::string InstalledDateKey(const std::string& date);
// Dotted version numbers compared part by part as numbers; missing parts count as 0.
int CompareVersions(const std::string& a, const std::string& b);

}  // namespace zel::refsvc
