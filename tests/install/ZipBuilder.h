#pragma once
// Builds zip archives in memory for the tests, including ones no honest tool would write: a
// declared size that lies, a name that climbs out, zip64 records. Pure C++ over zlib.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zel::test {

struct TZipItem {
  std::string Name;
  std::string Data;
  bool Deflate = true;
  // Overrides of what the headers declare (-1: the truth).
  int64_t DeclaredSize = -1;
  int64_t DeclaredCrc = -1;
  bool Zip64 = false;  // sizes and offset in a zip64 extra field
  // A deflate stream made elsewhere, stored as the entry's body (Data is what it inflates to).
  std::string Deflated = std::string();
};

inline void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
inline void Put64(std::string& s, uint64_t v) {
  Put32(s, static_cast<uint32_t>(v));
  Put32(s, static_cast<uint32_t>(v >> 32));
}

inline std::string RawDeflate(const std::string& data) {
  z_stream zs{};
  deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + 16, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

inline std::string BuildZip(const std::vector<TZipItem>& items) {
  std::string zip;
  std::string central;
  bool any64 = false;
  for (const TZipItem& it : items) {
    std::string body = !it.Deflated.empty() ? it.Deflated : it.Deflate ? RawDeflate(it.Data) : it.Data;
    uint32_t crc = it.DeclaredCrc >= 0
                       ? static_cast<uint32_t>(it.DeclaredCrc)
                       : static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(it.Data.data()),
                                                     static_cast<uInt>(it.Data.size())));
    uint64_t size = it.DeclaredSize >= 0 ? static_cast<uint64_t>(it.DeclaredSize) : it.Data.size();
    uint64_t offset = zip.size();
    std::string extra;
    if (it.Zip64) {
      any64 = true;
      Put16(extra, 1);
      Put16(extra, 24);
      Put64(extra, size);
      Put64(extra, body.size());
      Put64(extra, offset);
    }
    auto header = [&](std::string& s, bool isCentral) {
      Put32(s, isCentral ? 0x02014b50 : 0x04034b50);
      if (isCentral) Put16(s, it.Zip64 ? 45 : 20);
      Put16(s, it.Zip64 ? 45 : 20);
      Put16(s, 0x0800);  // names in UTF-8
      Put16(s, it.Deflate ? 8 : 0);
      Put32(s, 0);  // time and date
      Put32(s, crc);
      Put32(s, it.Zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(body.size()));
      Put32(s, it.Zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(size));
      Put16(s, static_cast<uint32_t>(it.Name.size()));
      Put16(s, static_cast<uint32_t>(extra.size()));
      if (isCentral) {
        Put16(s, 0);  // comment
        Put16(s, 0);  // disk
        Put16(s, 0);  // internal attributes
        Put32(s, 0);  // external attributes
        Put32(s, it.Zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(offset));
      }
      s += it.Name;
      s += extra;
    };
    header(zip, false);
    zip += body;
    header(central, true);
  }
  uint64_t cdOffset = zip.size();
  zip += central;
  if (any64) {
    uint64_t rec = zip.size();
    Put32(zip, 0x06064b50);
    Put64(zip, 44);
    Put16(zip, 45);
    Put16(zip, 45);
    Put32(zip, 0);
    Put32(zip, 0);
    Put64(zip, items.size());
    Put64(zip, items.size());
    Put64(zip, central.size());
    Put64(zip, cdOffset);
    Put32(zip, 0x07064b50);
    Put32(zip, 0);
    Put64(zip, rec);
    Put32(zip, 1);
  }
  Put32(zip, 0x06054b50);
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, any64 ? 0xFFFF : static_cast<uint32_t>(items.size()));
  Put16(zip, any64 ? 0xFFFF : static_cast<uint32_t>(items.size()));
  Put32(zip, any64 ? 0xFFFFFFFFu : static_cast<uint32_t>(central.size()));
  Put32(zip, any64 ? 0xFFFFFFFFu : static_cast<uint32_t>(cdOffset));
  Put16(zip, 0);
  return zip;
}

}  // namespace zel::test
