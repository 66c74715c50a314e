#pragma once
// The TSTInfo of an RFC 3161 time-stamp token: what a timestamp authority says it stamped, and
// when. Pure parsing (no Windows calls): the bytes come inside a downloaded driver catalog.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zel {

struct TTimeStampInfo {
  std::string HashOid;                 // the imprint's hash algorithm, dotted ("2.16.840...")
  std::vector<std::uint8_t> Imprint;   // the hash of what was stamped
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;  // genTime, UTC
};

// Reads a DER TSTInfo. False (out unspecified) when the bytes are not one well-formed TSTInfo
// of version 1 with a genTime of the form YYYYMMDDHHMMSS[.f...]Z.
bool ParseTimeStampInfo(const std::uint8_t* data, std::size_t size, TTimeStampInfo& out);

}  // namespace zel
