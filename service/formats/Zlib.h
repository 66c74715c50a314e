#pragma once
// zlib at the two places the protocol uses it: requests are compressed in the zlib format
// (RFC 1950) and answers may come gzip-encoded (RFC 1952).
#include <cstddef>
#include <stdexcept>
#include <string>

namespace zel {

// A compressed body that fails its checks (zlib's data error).
class EDecompressError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Deflate at zlib's default level, window bits 15, memory level 8, default strategy; the
// stream is finished (header, data, Adler-32 trailer).
std::string ZlibCompress(const std::string& data);

// One gzip member decoded whole: the header must start 1F 8B 08 with no reserved flag bits;
// extra field, name, comment and header checksum are skipped; the CRC-32 and length of the
// trailer must match. Raises EDecompressError otherwise, and as soon as the decoded bytes
// would exceed maxOut (a small member can inflate a thousandfold).
std::string GzipDecode(const std::string& member, size_t maxOut = static_cast<size_t>(-1));

}  // namespace zel
