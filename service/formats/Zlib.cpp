/*
 * Wraps zlib for one-shot compression to the zlib format and for decoding one gzip member under a
 * size cap. The gzip header is parsed here by hand and the deflate body after it is inflated in
 * raw mode. The trailer's CRC-32 and length are then compared with the decoded bytes. Decode
 * failures are raised as EDecompressError through Bad, and the zlib stream is released before each
 * throw in the inflate loop.
 */
#include "service/formats/Zlib.h"

#include <zlib.h>

#include <cstdint>

namespace zel {
namespace {

// Reads a little-endian 32-bit value; callers check that four bytes exist at `at`.
uint32_t ReadLE32(const std::string& s, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}

[[noreturn]] void Bad(const char* why) { throw EDecompressError(std::string("gzip: ") + why); }

// Offset of the deflate data after the member header.
size_t SkipGzipHeader(const std::string& m) {
  // Bit values of the gzip flag byte; the top three bits are reserved and must be zero.
  enum { FTEXT = 1, FHCRC = 2, FEXTRA = 4, FNAME = 8, FCOMMENT = 16, FRESERVED = 0xE0 };
  if (m.size() < 10) Bad("short header");
  if (static_cast<unsigned char>(m[0]) != 0x1F || static_cast<unsigned char>(m[1]) != 0x8B ||
      static_cast<unsigned char>(m[2]) != 0x08)
    Bad("not a deflate member");
  unsigned flags = static_cast<unsigned char>(m[3]);
  if (flags & FRESERVED) Bad("reserved flags");
  size_t pos = 10;
  if (flags & FEXTRA) {
    if (pos + 2 > m.size()) Bad("short extra field");
    // The extra-field length is little-endian, and an extra field that runs past the end is caught
    // by the final size check.
    size_t len = static_cast<unsigned char>(m[pos]) | static_cast<unsigned char>(m[pos + 1]) << 8;
    pos += 2 + len;
  }
  // The name comes first and the comment second, each ending in a nul, in the order the gzip
  // format places them.
  for (unsigned f : {unsigned(FNAME), unsigned(FCOMMENT)}) {
    if (!(flags & f)) continue;
    size_t end = m.find('\0', pos);
    if (end == std::string::npos) Bad("unterminated header text");
    pos = end + 1;
  }
  // The header checksum is skipped, not verified.
  if (flags & FHCRC) pos += 2;
  if (pos > m.size()) Bad("short header");
  return pos;
}

}  // namespace

std::string ZlibCompress(const std::string& data) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  // deflateBound gives the largest possible output, so a single deflate call with Z_FINISH has
  // room to reach Z_STREAM_END; any other result throws.
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  // total_out is read before deflateEnd releases the stream.
  size_t produced = z.total_out;
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
  out.resize(produced);
  return out;
}

std::string GzipDecode(const std::string& member, size_t maxOut) {
  size_t pos = SkipGzipHeader(member);
  z_stream z{};
  // Negative window bits select raw deflate, because the gzip header has already been skipped and
  // the trailer is checked below.
  if (inflateInit2(&z, -15) != Z_OK) throw EDecompressError("inflateInit2 failed");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(member.data() + pos));
  z.avail_in = static_cast<uInt>(member.size() - pos);
  std::string out;
  // Output arrives in 64 KiB chunks, so the limit is checked before anything is appended.
  char buf[65536];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof(buf);
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&z);
      Bad("data error");
    }
    const size_t produced = sizeof(buf) - z.avail_out;
    // Written as a subtraction so it cannot overflow, since out.size() never exceeds maxOut. For
    // example, with maxOut 100000 and 70000 bytes held, a chunk of 40000 fails.
    if (produced > maxOut - out.size()) {
      inflateEnd(&z);
      Bad("inflates beyond the limit");
    }
    out.append(buf, produced);
    // Z_OK with all input used and output space left means the stream needs bytes the member does
    // not have. With a full buffer, inflate may still hold output, so the loop continues.
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
      inflateEnd(&z);
      Bad("truncated data");
    }
  }
  // Offset of the first byte after the deflate data, where the 8-byte trailer starts; any bytes
  // after the trailer are not read.
  size_t trailer = member.size() - z.avail_in;
  inflateEnd(&z);
  if (trailer + 8 > member.size()) Bad("missing trailer");
  uint32_t crc = static_cast<uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size())));
  if (ReadLE32(member, trailer) != crc) Bad("CRC mismatch");
  // The stored length is the decoded size modulo 2^32, which is why the size is cast to 32 bits.
  if (ReadLE32(member, trailer + 4) != static_cast<uint32_t>(out.size())) Bad("length mismatch");
  return out;
}

}  // namespace zel
