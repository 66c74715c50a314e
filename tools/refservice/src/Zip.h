#pragma once
// Reading the entries of a zip archive in memory: the central directory, stored and deflated
// entries, CRC checked. Zip64 and encrypted entries are refused (driver archives need neither).
#include <cstdint>
#include <string>
#include <vector>

namespace zel::refsvc {

struct TZipEntry {
  std::string Name;  // as stored, "/" between folders
  uint16_t Method = 0;
  uint32_t Crc = 0;
  uint32_t CompressedSize = 0;
  uint32_t Size = 0;
  uint32_t LocalHeaderOffset = 0;
};

class TZipArchive {
 public:
  // Throws std::runtime_error describing the fault when the bytes are not a readable archive.
  explicit TZipArchive(std::string bytes);
  const std::vector<TZipEntry>& Entries() const { return FEntries; }
  std::string Extract(const TZipEntry& entry) const;  // throws on damage

 private:
  std::string FBytes;
  std::vector<TZipEntry> FEntries;
};

}  // namespace zel::refsvc
