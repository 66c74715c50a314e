// Our RSA arithmetic against OpenSSL's on keys and values made from the input, and the key
// blob reader on the raw input.
#include <openssl/bn.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "service/formats/RsaPublic.h"

namespace {

BIGNUM* FromLittleEndian(const std::string& le) {
  return BN_lebin2bn(reinterpret_cast<const unsigned char*>(le.data()), static_cast<int>(le.size()),
                     nullptr);
}

void PutLE32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  zel::TRsaPublicKey parsed;
  zel::ParsePublicKeyBlob(raw, parsed);

  // 1 byte of size (48 to 256 bytes of modulus), 4 of exponent, then the modulus and the value
  // (missing bytes taken as 0xFF, so values at and above the modulus come up too).
  if (size < 5) return 0;
  const size_t k = 48 + data[0] % 209;
  uint32_t e = static_cast<uint32_t>(data[1]) | static_cast<uint32_t>(data[2]) << 8 |
               static_cast<uint32_t>(data[3]) << 16 | static_cast<uint32_t>(data[4]) << 24;
  e |= 1;
  if (e < 3) e = 3;
  std::string rest = raw.substr(5);
  rest.resize(2 * k, '\xFF');
  std::string modulus = rest.substr(0, k), value = rest.substr(k);
  modulus[0] = static_cast<char>(modulus[0] | 1);
  if (modulus[k - 1] == 0) modulus[k - 1] = 1;

  std::string blob(20, '\0');
  blob[0] = 6;
  blob[1] = 2;
  PutLE32(blob, 4, zel::kAlgRsaKeyExchange);
  blob.replace(8, 4, "RSA1");
  PutLE32(blob, 12, static_cast<uint32_t>(k * 8));
  PutLE32(blob, 16, e);
  zel::TRsaPublicKey key;
  if (!zel::ParsePublicKeyBlob(blob + modulus, key)) std::abort();

  const std::string ours = zel::RsaPublicOp(key, value);
  BIGNUM* n = FromLittleEndian(modulus);
  BIGNUM* m = FromLittleEndian(value);
  BIGNUM* exp = BN_new();
  BN_set_word(exp, e);
  if (BN_cmp(m, n) >= 0) {
    if (!ours.empty()) std::abort();
  } else {
    BN_CTX* ctx = BN_CTX_new();
    BIGNUM* c = BN_new();
    BN_mod_exp(c, m, exp, n, ctx);
    std::string expected(k, '\0');
    BN_bn2lebinpad(c, reinterpret_cast<unsigned char*>(&expected[0]), static_cast<int>(k));
    if (ours != expected) std::abort();
    BN_free(c);
    BN_CTX_free(ctx);
  }
  BN_free(exp);
  BN_free(m);
  BN_free(n);
  return 0;
}
