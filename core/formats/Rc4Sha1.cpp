/*
 * Implements SHA-1 and RC4 with no system calls, and chains them in CipherResource. There the
 * secret is hashed, written as upper-case hex, widened to UTF-16LE and truncated, then hashed
 * again. The first five bytes of that digest, padded with zeros to sixteen, key the RC4 stream
 * that transforms the data. TRc4 keeps its state between Apply calls, so consecutive pieces give
 * the same output as one call over their concatenation.
 */
#include "core/formats/Rc4Sha1.h"

#include <cstring>
#include <utility>

namespace zel::cipher {
namespace {

// The only shifts passed here are 1, 5 and 30; a shift of 0 or 32 would make the opposite shift
// undefined.
uint32_t Rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

std::array<uint8_t, 20> Sha1(const std::string& bytes) {
  uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::string msg = bytes;
  uint64_t bits = static_cast<uint64_t>(bytes.size()) * 8;
  // The padding is one 0x80 byte, then zeros up to 56 mod 64, then the bit length as 8 big-endian
  // bytes. A 3-byte input becomes one 64-byte block; a 56-byte input becomes two.
  msg += static_cast<char>(0x80);
  while (msg.size() % 64 != 56) msg += '\0';
  for (int i = 7; i >= 0; --i) msg += static_cast<char>(bits >> (8 * i));
  for (size_t off = 0; off < msg.size(); off += 64) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
      const unsigned char* p = reinterpret_cast<const unsigned char*>(msg.data() + off + 4 * i);
      // Message words are read big-endian.
      w[i] = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
    for (int i = 16; i < 80; ++i) w[i] = Rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
      uint32_t f, k;
      if (i < 20) {
        f = (b & c) | (~b & d);
        k = 0x5A827999;
      } else if (i < 40) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1;
      } else if (i < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8F1BBCDC;
      } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6;
      }
      uint32_t t = Rol(a, 5) + f + e + k + w[i];
      e = d;
      d = c;
      c = Rol(b, 30);
      b = a;
      a = t;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
  }
  std::array<uint8_t, 20> out{};
  // The state words are written big-endian: byte i comes from word i/4, shifted by 24 when i%4 is
  // 0 and by 0 when it is 3.
  for (int i = 0; i < 20; ++i) out[i] = static_cast<uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
  return out;
}

std::string HexUpper(const uint8_t* data, size_t size) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < size; ++i) {
    // The high nibble comes first, so the byte 0xA7 gives "A7".
    s += kHex[data[i] >> 4];
    s += kHex[data[i] & 15];
  }
  return s;
}

std::array<uint8_t, 16> BaseProviderRc4Key(const std::array<uint8_t, 20>& digest) {
  std::array<uint8_t, 16> key{};
  // Bytes 5 to 15 stay zero from the value-initialised array.
  std::memcpy(key.data(), digest.data(), 5);
  return key;
}

TRc4::TRc4(const uint8_t* key, size_t size) {
  for (int i = 0; i < 256; ++i) FS[i] = static_cast<uint8_t>(i);
  uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    // The key repeats cyclically over the 256 positions, so size must be non-zero.
    j = static_cast<uint8_t>(j + FS[i] + key[i % size]);
    std::swap(FS[i], FS[j]);
  }
}

void TRc4::Apply(std::string& data) {
  for (char& ch : data) {
    // The uint8_t casts wrap both indices at 256.
    FI = static_cast<uint8_t>(FI + 1);
    FJ = static_cast<uint8_t>(FJ + FS[FI]);
    std::swap(FS[FI], FS[FJ]);
    ch = static_cast<char>(ch ^ FS[static_cast<uint8_t>(FS[FI] + FS[FJ])]);
  }
}

std::string CipherResource(const std::string& secret, const std::string& data) {
  auto secretDigest = Sha1(secret);
  std::string pass = HexUpper(secretDigest.data(), secretDigest.size());
  // UTF-16LE of the ASCII pass phrase, cut to as many bytes as it has characters.
  std::string hashed;
  for (char c : pass) {
    hashed += c;
    hashed += '\0';
  }
  // Keeping pass.size() bytes keeps only the first half of the wide text: the 40 hex characters
  // become 80 bytes, and the 40 kept bytes are the first 20 characters widened.
  hashed.resize(pass.size());
  auto key = BaseProviderRc4Key(Sha1(hashed));
  TRc4 rc4(key.data(), key.size());
  std::string out = data;
  rc4.Apply(out);
  return out;
}

}  // namespace zel::cipher
