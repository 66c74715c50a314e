#include "Zip.h"

#include <zlib.h>

#include <stdexcept>

#include "Codec.h"

namespace zel::refsvc {

namespace {

uint32_t Le(const std::string& b, size_t off, int bytes) {
  if (off + bytes > b.size()) throw std::runtime_error("zip structure runs past the end");
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[off + i]);
  return v;
}

}  // namespace

TZipArchive::TZipArchive(std::string bytes) : FBytes(std::move(bytes)) {
  const size_t kEocd = 22;
  if (FBytes.size() < kEocd) throw std::runtime_error("too short for a zip archive");
  size_t lowest = FBytes.size() > kEocd + 65535 ? FBytes.size() - kEocd - 65535 : 0;
  size_t eocd = std::string::npos;
  for (size_t p = FBytes.size() - kEocd + 1; p-- > lowest;) {
    if (Le(FBytes, p, 4) == 0x06054b50) {
      eocd = p;
      break;
    }
  }
  if (eocd == std::string::npos) throw std::runtime_error("no end of central directory");
  uint32_t count = Le(FBytes, eocd + 10, 2);
  uint32_t dirOffset = Le(FBytes, eocd + 16, 4);
  if (count == 0xFFFF || dirOffset == 0xFFFFFFFF) throw std::runtime_error("zip64 is not read");
  size_t p = dirOffset;
  for (uint32_t i = 0; i < count; ++i) {
    if (Le(FBytes, p, 4) != 0x02014b50) throw std::runtime_error("damaged central directory");
    TZipEntry e;
    uint32_t flags = Le(FBytes, p + 8, 2);
    e.Method = static_cast<uint16_t>(Le(FBytes, p + 10, 2));
    e.Crc = Le(FBytes, p + 16, 4);
    e.CompressedSize = Le(FBytes, p + 20, 4);
    e.Size = Le(FBytes, p + 24, 4);
    uint32_t nameLen = Le(FBytes, p + 28, 2);
    uint32_t extraLen = Le(FBytes, p + 30, 2);
    uint32_t commentLen = Le(FBytes, p + 32, 2);
    e.LocalHeaderOffset = Le(FBytes, p + 42, 4);
    if (p + 46 + nameLen > FBytes.size()) throw std::runtime_error("damaged central directory");
    e.Name = FBytes.substr(p + 46, nameLen);
    if (flags & 1) throw std::runtime_error("encrypted entry " + e.Name);
    FEntries.push_back(e);
    p += 46 + nameLen + extraLen + commentLen;
  }
}

std::string TZipArchive::Extract(const TZipEntry& e) const {
  size_t p = e.LocalHeaderOffset;
  if (Le(FBytes, p, 4) != 0x04034b50) throw std::runtime_error("damaged local header of " + e.Name);
  size_t data = p + 30 + Le(FBytes, p + 26, 2) + Le(FBytes, p + 28, 2);
  if (data + e.CompressedSize > FBytes.size()) throw std::runtime_error(e.Name + " is cut short");
  std::string raw = FBytes.substr(data, e.CompressedSize), out, error;
  if (e.Method == 0) {
    out = raw;
  } else if (e.Method == 8) {
    if (!InflateRaw(raw, out, error)) throw std::runtime_error(e.Name + ": " + error);
  } else {
    throw std::runtime_error(e.Name + ": compression method " + std::to_string(e.Method));
  }
  uint32_t crc =
      crc32(0, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size()));
  if (out.size() != e.Size || crc != e.Crc)
    throw std::runtime_error(e.Name + ": CRC or size mismatch");
  return out;
}

}  // namespace zel::refsvc
