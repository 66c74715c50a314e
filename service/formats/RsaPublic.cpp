#include "service/formats/RsaPublic.h"

#include <algorithm>
#include <vector>

namespace zel {
namespace {

using TLimbs = std::vector<uint32_t>;

const size_t kBlobHeader = 20;
const uint8_t kPublicKeyBlob = 6;
const uint8_t kBlobVersion = 2;
const uint32_t kMagicRsa1 = 0x31415352;  // "RSA1"
// 00 02, at least eight padding bytes, 00.
const size_t kPkcs1Overhead = 11;

uint32_t ReadLE32(const std::string& s, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}

TLimbs ToLimbs(const std::string& le, size_t limbs) {
  TLimbs out(limbs, 0);
  for (size_t i = 0; i < le.size(); ++i)
    out[i / 4] |= static_cast<uint32_t>(static_cast<uint8_t>(le[i])) << (8 * (i % 4));
  return out;
}

std::string FromLimbs(const TLimbs& limbs, size_t bytes) {
  std::string out(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<char>(limbs[i / 4] >> (8 * (i % 4)));
  return out;
}

// a >= b over the same number of limbs.
bool NotBelow(const uint32_t* a, const uint32_t* b, size_t n) {
  for (size_t i = n; i-- > 0;)
    if (a[i] != b[i]) return a[i] > b[i];
  return true;
}

// a -= b over n limbs; the borrow out of the top limb is dropped (the caller knows a >= b, or
// that the bit it lost above the top limb pays for it).
void SubtractInPlace(uint32_t* a, const uint32_t* b, size_t n) {
  uint64_t borrow = 0;
  for (size_t i = 0; i < n; ++i) {
    uint64_t d = static_cast<uint64_t>(a[i]) - b[i] - borrow;
    a[i] = static_cast<uint32_t>(d);
    borrow = (d >> 32) & 1;
  }
}

// Arithmetic modulo an odd n in Montgomery form (R = 2^(32 * limbs)): one multiplication is a
// product and a reduction in one pass, with no division.
class TMontgomery {
 public:
  explicit TMontgomery(const TLimbs& n)
      : FN(n), FL(n.size()), FT(n.size() + 2), FWide(2 * n.size()) {
    // -n^-1 mod 2^32 by Newton's iteration: each step doubles the correct low bits, and n0
    // is its own inverse modulo 8.
    uint32_t inv = FN[0];
    for (int i = 0; i < 4; ++i) inv *= 2 - FN[0] * inv;
    FN0Inv = 0u - inv;
    // R^2 mod n by doubling 1 modulo n, 64 bits per limb.
    FR2.assign(FL, 0);
    FR2[0] = 1;
    for (size_t bit = 0; bit < 64 * FL; ++bit) {
      uint32_t carry = 0;
      for (size_t i = 0; i < FL; ++i) {
        uint32_t next = FR2[i] >> 31;
        FR2[i] = FR2[i] << 1 | carry;
        carry = next;
      }
      if (carry != 0 || NotBelow(FR2.data(), FN.data(), FL))
        SubtractInPlace(FR2.data(), FN.data(), FL);
    }
  }

  // base^e mod n for base < n and e >= 1.
  TLimbs Power(const TLimbs& base, uint32_t e) {
    TLimbs x(FL), acc(FL), one(FL, 0);
    one[0] = 1;
    Multiply(base, FR2, x);  // base * R
    acc = x;
    int top = 31;
    while ((e >> top & 1) == 0) --top;
    for (int bit = top - 1; bit >= 0; --bit) {
      Square(acc);
      if (e >> bit & 1) Multiply(acc, x, acc);
    }
    Multiply(acc, one, acc);  // out of Montgomery form
    return acc;
  }

 private:
  // out = a * b / R mod n, for a, b < n; out may be a or b.
  void Multiply(const TLimbs& a, const TLimbs& b, TLimbs& out) {
    // Sizes and pointers in locals: the stores into t could alias the members otherwise, and
    // the 32-bit build would reload them on every step of the inner loops.
    const size_t L = FL;
    const uint32_t* n = FN.data();
    const uint32_t* pa = a.data();
    const uint32_t* pb = b.data();
    const uint32_t n0inv = FN0Inv;
    uint32_t* t = FT.data();
    std::fill(t, t + L + 2, 0);
    for (size_t i = 0; i < L; ++i) {
      const uint32_t bi = pb[i];
      uint32_t carry = 0;
      for (size_t j = 0; j < L; ++j) {
        uint64_t s = static_cast<uint64_t>(pa[j]) * bi + t[j] + carry;
        t[j] = static_cast<uint32_t>(s);
        carry = static_cast<uint32_t>(s >> 32);
      }
      uint64_t s = static_cast<uint64_t>(t[L]) + carry;
      t[L] = static_cast<uint32_t>(s);
      t[L + 1] = static_cast<uint32_t>(s >> 32);
      // Add m * n so that the lowest limb becomes zero, and drop it.
      const uint32_t m = t[0] * n0inv;
      s = static_cast<uint64_t>(m) * n[0] + t[0];
      carry = static_cast<uint32_t>(s >> 32);
      for (size_t j = 1; j < L; ++j) {
        s = static_cast<uint64_t>(m) * n[j] + t[j] + carry;
        t[j - 1] = static_cast<uint32_t>(s);
        carry = static_cast<uint32_t>(s >> 32);
      }
      s = static_cast<uint64_t>(t[L]) + carry;
      t[L - 1] = static_cast<uint32_t>(s);
      t[L] = t[L + 1] + static_cast<uint32_t>(s >> 32);
    }
    // t < 2n: one subtraction at most.
    if (t[L] != 0 || NotBelow(t, n, L)) SubtractInPlace(t, n, L);
    std::copy(t, t + L, out.begin());
  }

  // a = a * a / R mod n, for a < n. Squares are nearly all the work with a small exponent:
  // the cross products are computed once and doubled, a quarter less work than Multiply.
  void Square(TLimbs& a) {
    const size_t L = FL;
    const uint32_t* n = FN.data();
    const uint32_t n0inv = FN0Inv;
    uint32_t* pa = a.data();
    uint32_t* t = FWide.data();
    std::fill(t, t + 2 * L, 0);
    for (size_t i = 0; i < L; ++i) {
      const uint32_t ai = pa[i];
      uint32_t* row = t + i;
      uint32_t carry = 0;
      for (size_t j = i + 1; j < L; ++j) {
        uint64_t s = static_cast<uint64_t>(ai) * pa[j] + row[j] + carry;
        row[j] = static_cast<uint32_t>(s);
        carry = static_cast<uint32_t>(s >> 32);
      }
      row[L] = carry;
    }
    // The cross products sum to less than a^2 / 2: doubling them loses no bit at the top.
    uint32_t bit = 0;
    for (size_t k = 0; k < 2 * L; ++k) {
      uint32_t next = t[k] >> 31;
      t[k] = t[k] << 1 | bit;
      bit = next;
    }
    uint32_t carry = 0;
    for (size_t i = 0; i < L; ++i) {
      uint64_t s = static_cast<uint64_t>(pa[i]) * pa[i] + t[2 * i] + carry;
      t[2 * i] = static_cast<uint32_t>(s);
      s = static_cast<uint64_t>(t[2 * i + 1]) + (s >> 32);
      t[2 * i + 1] = static_cast<uint32_t>(s);
      carry = static_cast<uint32_t>(s >> 32);
    }
    // Reduction: add m * n at each limb so that the lower half becomes zero. The carry out of
    // limb i + L lands where row i + 1 adds its own, so one spare limb carries it along.
    uint32_t extra = 0;
    for (size_t i = 0; i < L; ++i) {
      uint32_t* row = t + i;
      const uint32_t m = row[0] * n0inv;
      uint32_t c = 0;
      for (size_t j = 0; j < L; ++j) {
        uint64_t s = static_cast<uint64_t>(m) * n[j] + row[j] + c;
        row[j] = static_cast<uint32_t>(s);
        c = static_cast<uint32_t>(s >> 32);
      }
      uint64_t s = static_cast<uint64_t>(row[L]) + c + extra;
      row[L] = static_cast<uint32_t>(s);
      extra = static_cast<uint32_t>(s >> 32);
    }
    uint32_t* high = t + L;
    // a^2 < n * R: the result is below 2n, one subtraction at most.
    if (extra != 0 || NotBelow(high, n, L)) SubtractInPlace(high, n, L);
    std::copy(high, high + L, pa);
  }

  TLimbs FN;
  size_t FL;
  uint32_t FN0Inv = 0;
  TLimbs FR2;
  TLimbs FT;
  TLimbs FWide;
};

size_t LimbCount(const TRsaPublicKey& key) { return (key.BlockSize() + 3) / 4; }

// The padding bytes of a stream: nonzero bytes of the random source, fetched in bulk.
class TPaddingPool {
 public:
  TPaddingPool(const TRandomFill& random, size_t need) : FRandom(random), FNeed(need) {}

  bool Take(uint8_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      while (FAt < FPool.size() && FPool[FAt] == 0) ++FAt;
      if (FAt == FPool.size() && !Refill()) return false;
      out[i] = FPool[FAt++];
      --FNeed;
    }
    return true;
  }

 private:
  bool Refill() {
    // About one byte in 256 is a zero: a margin of 1/64 and a few bytes covers them nearly
    // always, so that one call serves the whole stream.
    FPool.assign(FNeed + FNeed / 64 + 16, 0);
    FAt = 0;
    if (!FRandom(FPool.data(), FPool.size())) return false;
    while (FAt < FPool.size() && FPool[FAt] == 0) ++FAt;
    // A pool of nothing but zeros is a broken source, not bad luck.
    return FAt < FPool.size();
  }

  const TRandomFill& FRandom;
  size_t FNeed;
  std::vector<uint8_t> FPool;
  size_t FAt = 0;
};

}  // namespace

bool ParsePublicKeyBlob(const std::string& blob, TRsaPublicKey& key) {
  if (blob.size() < kBlobHeader) return false;
  if (static_cast<uint8_t>(blob[0]) != kPublicKeyBlob) return false;
  if (static_cast<uint8_t>(blob[1]) != kBlobVersion) return false;
  if (blob[2] != 0 || blob[3] != 0) return false;
  const uint32_t alg = ReadLE32(blob, 4);
  if (alg != kAlgRsaKeyExchange && alg != kAlgRsaSign) return false;
  if (ReadLE32(blob, 8) != kMagicRsa1) return false;
  const uint32_t bits = ReadLE32(blob, 12);
  if (bits % 8 != 0 || bits < kRsaMinBits || bits > kRsaMaxBits) return false;
  if (blob.size() != kBlobHeader + bits / 8) return false;
  const uint32_t exponent = ReadLE32(blob, 16);
  if (exponent < 3 || exponent % 2 == 0) return false;
  const std::string modulus = blob.substr(kBlobHeader);
  if (modulus.back() == 0 || static_cast<uint8_t>(modulus.front()) % 2 == 0) return false;
  key.Alg = alg;
  key.Exponent = exponent;
  key.Modulus = modulus;
  return true;
}

std::string RsaPublicOp(const TRsaPublicKey& key, const std::string& value) {
  const size_t k = key.BlockSize();
  if (k == 0 || value.size() != k || key.Exponent == 0) return {};
  const size_t limbs = LimbCount(key);
  const TLimbs n = ToLimbs(key.Modulus, limbs);
  const TLimbs m = ToLimbs(value, limbs);
  if (NotBelow(m.data(), n.data(), limbs)) return {};
  TMontgomery mont(n);
  return FromLimbs(mont.Power(m, key.Exponent), k);
}

bool RsaEncryptPkcs1(const TRsaPublicKey& key, const std::string& source, const TRandomFill& random,
                     std::string& dest) {
  const size_t k = key.BlockSize();
  if (k <= kPkcs1Overhead || source.empty()) return true;
  const size_t chunk = k - kPkcs1Overhead;
  const size_t blocks = (source.size() + chunk - 1) / chunk;
  // Every block pads to k bytes with 3 fixed ones: the padding is the rest.
  TPaddingPool pool(random, blocks * (k - 3) - source.size());
  const size_t limbs = LimbCount(key);
  TMontgomery mont(ToLimbs(key.Modulus, limbs));
  std::string block(k, '\0');
  std::vector<uint8_t> padding(k);
  dest.reserve(dest.size() + blocks * k);
  for (size_t pos = 0; pos < source.size(); pos += chunk) {
    const size_t take = std::min(chunk, source.size() - pos);
    const size_t pad = k - 3 - take;
    if (!pool.Take(padding.data(), pad)) return false;
    // The PKCS #1 octet string 00 02 PS 00 M, written here least significant byte first.
    block[k - 1] = 0x00;
    block[k - 2] = 0x02;
    for (size_t i = 0; i < pad; ++i) block[k - 3 - i] = static_cast<char>(padding[i]);
    block[take] = 0x00;
    for (size_t i = 0; i < take; ++i) block[take - 1 - i] = source[pos + i];
    dest += FromLimbs(mont.Power(ToLimbs(block, limbs), key.Exponent), k);
  }
  return true;
}

}  // namespace zel
