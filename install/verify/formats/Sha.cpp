/*
 * Computes SHA-1 and SHA-256 digests incrementally. Update hands input to Feed, which gathers it
 * into 64-byte blocks in FBuf, with FUsed bytes held and FBytes counting the total, and passes
 * each full block to the class's Block, which folds it into the FH state words. Final pads the
 * tail through Pad, writes FH out as the digest and resets the object, so all Update calls for one
 * message must come before its Final. HexUpper turns digest bytes into upper-case hexadecimal
 * text.
 */
#include "install/verify/formats/Sha.h"

#include <cstring>

namespace zel {
namespace {

// Callers pass shift counts from 1 to 31; a count of 0 would shift by 32.
uint32_t Rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
uint32_t Ror(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
uint32_t Be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Shared by both: buffer the input into 64-byte blocks.
template <typename F>
void Feed(uint8_t* buf, size_t& used, uint64_t& bytes, const void* data, size_t size, F block) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  bytes += size;
  while (size > 0) {
    // With the buffer empty, whole blocks are compressed straight from the input without a copy.
    // Example: with 10 bytes buffered and 100 passed in, 54 fill the buffer, it is compressed, and
    // the last 46 wait in it.
    if (used == 0 && size >= 64) {
      block(p);
      p += 64;
      size -= 64;
      continue;
    }
    size_t n = 64 - used < size ? 64 - used : size;
    memcpy(buf + used, p, n);
    used += n;
    p += n;
    size -= n;
    if (used == 64) {
      block(buf);
      used = 0;
    }
  }
}

// The closing padding: 0x80, zeros, the length in bits big-endian.
template <typename F>
void Pad(uint8_t* buf, size_t& used, uint64_t bytes, F block) {
  uint64_t bits = bytes * 8;
  buf[used++] = 0x80;
  // Fewer than 8 bytes remain for the length, so the padding spills into one extra block. Example:
  // 56 buffered bytes become 57 here and need two blocks; 55 become 56 and need one.
  if (used > 56) {
    memset(buf + used, 0, 64 - used);
    block(buf);
    used = 0;
  }
  memset(buf + used, 0, 56 - used);
  // The total input length in bits goes big-endian into the block's last 8 bytes.
  for (int i = 0; i < 8; ++i) buf[56 + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  block(buf);
  used = 0;
}

const uint32_t kK256[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

}  // namespace

TSha1::TSha1() : FH{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0}, FBuf{} {}

void TSha1::Block(const uint8_t* p) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i) w[i] = Be32(p + 4 * i);
  for (int i = 16; i < 80; ++i) w[i] = Rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = FH[0], b = FH[1], c = FH[2], d = FH[3], e = FH[4];
  // The round function and constant change every 20 rounds.
  for (int i = 0; i < 80; ++i) {
    uint32_t f, k;
    if (i < 20) f = (b & c) | (~b & d), k = 0x5A827999;
    else if (i < 40) f = b ^ c ^ d, k = 0x6ED9EBA1;
    else if (i < 60) f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
    else f = b ^ c ^ d, k = 0xCA62C1D6;
    uint32_t t = Rol(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = Rol(b, 30);
    b = a;
    a = t;
  }
  FH[0] += a, FH[1] += b, FH[2] += c, FH[3] += d, FH[4] += e;
}

void TSha1::Update(const void* data, size_t size) {
  Feed(FBuf, FUsed, FBytes, data, size, [this](const uint8_t* p) { Block(p); });
}

std::array<uint8_t, 20> TSha1::Final() {
  Pad(FBuf, FUsed, FBytes, [this](const uint8_t* p) { Block(p); });
  std::array<uint8_t, 20> out;
  // State words are emitted big-endian, most significant byte first. The reset below readies the
  // object for a new message, so a second Final with no Update returns the digest of empty input.
  for (int i = 0; i < 20; ++i) out[i] = static_cast<uint8_t>(FH[i / 4] >> (24 - 8 * (i % 4)));
  *this = TSha1();
  return out;
}

TSha256::TSha256()
    : FH{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab,
         0x5be0cd19},
      FBuf{} {}

void TSha256::Block(const uint8_t* p) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) w[i] = Be32(p + 4 * i);
  for (int i = 16; i < 64; ++i) {
    uint32_t s0 = Ror(w[i - 15], 7) ^ Ror(w[i - 15], 18) ^ (w[i - 15] >> 3);
    uint32_t s1 = Ror(w[i - 2], 17) ^ Ror(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t v[8];
  memcpy(v, FH, sizeof v);
  for (int i = 0; i < 64; ++i) {
    uint32_t s1 = Ror(v[4], 6) ^ Ror(v[4], 11) ^ Ror(v[4], 25);
    uint32_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
    uint32_t t1 = v[7] + s1 + ch + kK256[i] + w[i];
    uint32_t s0 = Ror(v[0], 2) ^ Ror(v[0], 13) ^ Ror(v[0], 22);
    uint32_t maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
    uint32_t t2 = s0 + maj;
    // Shifting v up one place drops the old h and turns a..g into b..h. v[4] then holds the old d,
    // so adding t1 gives the new e, and v[0] takes the new a.
    memmove(v + 1, v, 7 * sizeof(uint32_t));
    v[4] += t1;
    v[0] = t1 + t2;
  }
  for (int i = 0; i < 8; ++i) FH[i] += v[i];
}

void TSha256::Update(const void* data, size_t size) {
  Feed(FBuf, FUsed, FBytes, data, size, [this](const uint8_t* p) { Block(p); });
}

std::array<uint8_t, 32> TSha256::Final() {
  Pad(FBuf, FUsed, FBytes, [this](const uint8_t* p) { Block(p); });
  std::array<uint8_t, 32> out;
  for (int i = 0; i < 32; ++i) out[i] = static_cast<uint8_t>(FH[i / 4] >> (24 - 8 * (i % 4)));
  *this = TSha256();
  return out;
}

std::wstring HexUpper(const uint8_t* data, size_t size) {
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  std::wstring out;
  out.reserve(size * 2);
  // High nibble first: byte 0x3F gives "3F".
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  return out;
}

}  // namespace zel
