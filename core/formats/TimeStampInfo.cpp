/*
 * Parses a DER TSTInfo with TReader, a cursor that yields one tag-length-value element at a time
 * inside a bounded range, while Expect narrows to one constructed element's contents.
 * ParseTimeStampInfo walks the fields in order: version, policy, imprint (algorithm OID and hash),
 * serial number, then genTime. It fails on the first field that is missing or carries the wrong
 * tag, and reads nothing after genTime. DottedOid and GeneralizedTime turn the algorithm and the
 * time into TTimeStampInfo fields.
 */
#include "core/formats/TimeStampInfo.h"

namespace zel {
namespace {

// One DER element inside [Pos, End): its tag and where its value lies.
struct TReader {
  const std::uint8_t* Pos;
  const std::uint8_t* End;

  bool Next(std::uint8_t& tag, const std::uint8_t*& value, std::size_t& length) {
    // Each element needs at least a tag byte and a length byte, and only single-byte tags are
    // read.
    if (End - Pos < 2) return false;
    tag = Pos[0];
    std::size_t n = Pos[1];
    const std::uint8_t* p = Pos + 2;
    if (n & 0x80) {
      std::size_t bytes = n & 0x7F;
      // DER: the shortest form, and nothing a catalog could need beyond 4 bytes of length.
      if (bytes == 0 || bytes > 4 || static_cast<std::size_t>(End - p) < bytes || p[0] == 0)
        return false;
      n = 0;
      // The long form is big-endian: 0x82 0x01 0x00 gives 256. A leading zero byte, or a value
      // under 128, is not the shortest form and is refused.
      for (std::size_t i = 0; i < bytes; ++i) n = (n << 8) | p[i];
      p += bytes;
      if (n < 0x80) return false;
    }
    // The value must lie wholly inside the range before Pos moves past it.
    if (static_cast<std::size_t>(End - p) < n) return false;
    value = p;
    length = n;
    Pos = p + n;
    return true;
  }

  bool Expect(std::uint8_t want, TReader& inner) {
    std::uint8_t tag;
    const std::uint8_t* value;
    std::size_t length;
    if (!Next(tag, value, length) || tag != want) return false;
    // The inner reader covers exactly this value, so reads through it cannot run into the
    // following elements.
    inner = {value, value + length};
    return true;
  }
};

bool DottedOid(const std::uint8_t* p, std::size_t n, std::string& out) {
  // The last byte must end a subidentifier with its high bit clear; otherwise the OID is cut
  // short.
  if (n == 0 || (p[n - 1] & 0x80)) return false;
  out.clear();
  std::uint64_t value = 0;
  bool first = true;
  for (std::size_t i = 0; i < n; ++i) {
    // A value that would lose bits on the next 7-bit shift is refused.
    if (value > (UINT64_MAX >> 7)) return false;
    value = (value << 7) | (p[i] & 0x7F);
    if (p[i] & 0x80) continue;
    if (first) {
      // The first subidentifier packs two arcs as 40*X+Y: 43 gives "1.3", and 96 (at least 80)
      // gives "2.16".
      std::uint64_t arc = value < 80 ? value / 40 : 2;
      out = std::to_string(arc) + "." + std::to_string(value - arc * 40);
      first = false;
    } else {
      out += "." + std::to_string(value);
    }
    value = 0;
  }
  return true;
}

bool Digits(const std::uint8_t* p, int count, int& out) {
  out = 0;
  for (int i = 0; i < count; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    out = out * 10 + (p[i] - '0');
  }
  return true;
}

bool GeneralizedTime(const std::uint8_t* p, std::size_t n, TTimeStampInfo& out) {
  // YYYYMMDDHHMMSS is 14 characters, plus the final Z.
  if (n < 15 || p[n - 1] != 'Z') return false;
  if (!Digits(p, 4, out.Year) || !Digits(p + 4, 2, out.Month) || !Digits(p + 6, 2, out.Day) ||
      !Digits(p + 8, 2, out.Hour) || !Digits(p + 10, 2, out.Minute) ||
      !Digits(p + 12, 2, out.Second))
    return false;
  if (n > 15) {  // fractions of a second: ".d...dZ"
    // A fraction needs the dot at index 14 and at least one digit before the Z, so it takes 17
    // bytes at least. Its digits are checked but not kept.
    if (p[14] != '.' || n < 17) return false;
    for (std::size_t i = 15; i + 1 < n; ++i)
      if (p[i] < '0' || p[i] > '9') return false;
  }
  // Only the ranges are checked, and a second of 60 is admitted.
  return out.Month >= 1 && out.Month <= 12 && out.Day >= 1 && out.Day <= 31 && out.Hour < 24 &&
         out.Minute < 60 && out.Second < 61;
}

}  // namespace

bool ParseTimeStampInfo(const std::uint8_t* data, std::size_t size, TTimeStampInfo& out) {
  TReader all{data, data + size}, info, imprint, algorithm;
  // The whole buffer must be a single SEQUENCE with nothing after it.
  if (!data || !all.Expect(0x30, info) || all.Pos != all.End) return false;
  std::uint8_t tag;
  const std::uint8_t* value;
  std::size_t length;
  // The version must be a one-byte INTEGER equal to 1.
  if (!info.Next(tag, value, length) || tag != 0x02 || length != 1 || value[0] != 1) return false;
  if (!info.Next(tag, value, length) || tag != 0x06) return false;  // the authority's policy
  if (!info.Expect(0x30, imprint) || !imprint.Expect(0x30, algorithm)) return false;
  if (!algorithm.Next(tag, value, length) || tag != 0x06 || !DottedOid(value, length, out.HashOid))
    return false;
  // The imprint must be a non-empty OCTET STRING, and it is copied as it is.
  if (!imprint.Next(tag, value, length) || tag != 0x04 || length == 0) return false;
  out.Imprint.assign(value, value + length);
  if (!info.Next(tag, value, length) || tag != 0x02) return false;  // serial number
  // The serial number is checked only by its tag; the next element must be tagged 0x18.
  if (!info.Next(tag, value, length) || tag != 0x18) return false;
  return GeneralizedTime(value, length, out);
}

}  // namespace zel
