#pragma once
// RSA encryption with a public key, as the service decrypts it: the key in CryptoAPI's
// PUBLICKEYBLOB layout, PKCS #1 v1.5 type 2 blocks written least significant byte first (the
// order CryptEncrypt writes them in, the reverse of the PKCS #1 octet string).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zel {

// Key algorithm ids of a key blob header (CALG_RSA_KEYX, CALG_RSA_SIGN). Both import; only the
// key-exchange kind encrypts.
constexpr uint32_t kAlgRsaKeyExchange = 0xA400;
constexpr uint32_t kAlgRsaSign = 0x2400;

// Key sizes a blob may state, in bits (a multiple of 8).
constexpr uint32_t kRsaMinBits = 384;
constexpr uint32_t kRsaMaxBits = 16384;

struct TRsaPublicKey {
  uint32_t Alg = 0;
  uint32_t Exponent = 0;
  // Least significant byte first; its length is the block size (128 for a 1024-bit key).
  std::string Modulus;
  size_t BlockSize() const { return Modulus.size(); }
};

// Reads a PUBLICKEYBLOB strictly: blob type 6, version 2, reserved word 0, one of the two RSA
// algorithm ids, magic "RSA1", a bit length within the limits above whose bytes are exactly
// what follows the 20-byte header, a modulus that is odd and as long as stated (its top byte
// is not zero), and an odd exponent of 3 or more. False for anything else; key is then left
// as it was.
bool ParsePublicKeyBlob(const std::string& blob, TRsaPublicKey& key);

// value^Exponent mod Modulus. value and the result are least significant byte first and
// BlockSize() bytes long; the result is empty when value is of another length or not below
// the modulus.
std::string RsaPublicOp(const TRsaPublicKey& key, const std::string& value);

// Fills size bytes with random bytes; false when the source fails.
using TRandomFill = std::function<bool(uint8_t* data, size_t size)>;

// The whole source in chunks of BlockSize() - 11 bytes (the last may be shorter), each padded
// as PKCS #1 v1.5 type 2 and encrypted into one block appended to dest. The padding bytes are
// the nonzero bytes the random source gives, in order: it is asked once for the whole stream
// with a margin for the zeros it may give, and again only when the zeros ate the margin.
// False when the source fails: dest then holds the blocks made before.
bool RsaEncryptPkcs1(const TRsaPublicKey& key, const std::string& source, const TRandomFill& random,
                     std::string& dest);

}  // namespace zel
