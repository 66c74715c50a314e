#include "Packet.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Codec.h"

namespace zel::refsvc {

void TPrivateKey::TFree::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }

TPrivateKey TPrivateKey::FromPem(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  EVP_PKEY* raw = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(bio);
  if (!raw) throw std::runtime_error("not a PEM private key");
  if (EVP_PKEY_get_base_id(raw) != EVP_PKEY_RSA) {
    EVP_PKEY_free(raw);
    throw std::runtime_error("the private key is not an RSA key");
  }
  TPrivateKey key;
  key.FKey.reset(raw, TFree());
  return key;
}

TPrivateKey TPrivateKey::FromPemFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read key file " + path);
  std::stringstream ss;
  ss << in.rdbuf();
  try {
    return FromPem(ss.str());
  } catch (const std::exception& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

size_t TPrivateKey::BlockSize() const { return static_cast<size_t>(EVP_PKEY_get_size(FKey.get())); }

namespace {

// Masks of all ones or all zeros, computed without a branch, for the padding check.
uint32_t MaskEqual(uint32_t a, uint32_t b) {
  uint32_t x = a ^ b;
  return ((x | (0u - x)) >> 31) - 1u;
}
uint32_t MaskAtLeast(uint32_t a, uint32_t b) { return ((a - b) >> 31) - 1u; }  // a, b < 2^31
uint32_t Select(uint32_t mask, uint32_t a, uint32_t b) { return (a & mask) | (b & ~mask); }

}  // namespace

std::string TPrivateKey::Decrypt(const std::string& block, bool& padded) const {
  const size_t k = BlockSize();
  std::string random(k, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(random.data()), static_cast<int>(k)) != 1)
    throw std::runtime_error("no random bytes for a failed RSA block");
  // The raw RSA result; a block that is no ciphertext of this key (not key-sized, not below the
  // modulus) is a public fact, and leaves zeros that fail the padding check below.
  std::string em(k, '\0');
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(FKey.get(), nullptr);
  size_t len = k;
  const bool raw =
      block.size() == k && ctx && EVP_PKEY_decrypt_init(ctx) > 0 &&
      EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING) > 0 &&
      EVP_PKEY_decrypt(ctx, reinterpret_cast<unsigned char*>(em.data()), &len,
                       reinterpret_cast<const unsigned char*>(block.data()), block.size()) > 0 &&
      len == k;
  EVP_PKEY_CTX_free(ctx);
  if (!raw) em.assign(k, '\0');

  // 00 02, at least eight non-zero bytes, 00, the message: every byte is looked at, whatever
  // the first ones hold.
  auto byte = [&em](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(em[i])); };
  uint32_t good = MaskEqual(byte(0), 0) & MaskEqual(byte(1), 2);
  uint32_t found = 0, zeroAt = 0;
  for (size_t i = 2; i < k; ++i) {
    uint32_t zero = MaskEqual(byte(i), 0);
    zeroAt = Select(~found & zero, static_cast<uint32_t>(i), zeroAt);
    found |= zero;
  }
  good &= found & MaskAtLeast(zeroAt, 2 + 8);

  // Either the decrypted bytes or the random ones, then moved left by the message's start
  // (none for the random bytes) one bit of the shift at a time.
  std::string out(k, '\0');
  for (size_t i = 0; i < k; ++i) {
    out[i] = static_cast<char>(
        Select(good, byte(i), static_cast<uint32_t>(static_cast<unsigned char>(random[i]))));
  }
  const uint32_t shift = Select(good, zeroAt + 1, 0);
  for (size_t step = 1; step < k; step <<= 1) {
    const uint32_t mask =
        MaskEqual(shift & static_cast<uint32_t>(step), static_cast<uint32_t>(step));
    for (size_t i = 0; i < k; ++i) {
      uint32_t from = i + step < k ? static_cast<unsigned char>(out[i + step]) : 0u;
      out[i] = static_cast<char>(Select(mask, from, static_cast<unsigned char>(out[i])));
    }
  }
  out.resize(k - shift);
  padded = good != 0;
  return out;
}

TPacketResult DecodePacket(const std::string& formBody, const TPrivateKey& key, size_t maxBlocks) {
  TPacketResult r;
  auto fail = [&r](const char* stage, std::string error) {
    r.Stage = stage;
    r.Error = std::move(error);
    return r;
  };
  std::string formError;
  auto field = FormField(formBody, "data", formError);
  if (!formError.empty()) return fail("form", formError);
  if (!field) return fail("form", "the form has no \"data\" field");
  if (field->empty()) return fail("form", "the \"data\" field is empty");

  std::string cipher, error;
  if (!Base64Decode(*field, cipher, error)) return fail("base64", error);

  const size_t block = key.BlockSize();
  const size_t blocks = cipher.size() / block;
  if (cipher.size() % block != 0) {
    return fail("rsa", "encrypted data of " + std::to_string(cipher.size()) +
                           " bytes is not a whole number of " + std::to_string(block) +
                           "-byte blocks");
  }
  if (blocks > maxBlocks) {
    return fail("rsa", std::to_string(blocks) + " blocks, more than the " +
                           std::to_string(maxBlocks) + " a request may have");
  }
  // Every block is decrypted and the whole goes on to zlib, whether its padding held or not.
  std::string compressed;
  size_t firstUnpadded = 0;
  for (size_t i = 0; i < blocks; ++i) {
    std::string be(cipher, i * block, block);
    std::reverse(be.begin(), be.end());
    bool padded = false;
    compressed += key.Decrypt(be, padded);
    if (!padded && firstUnpadded == 0) firstUnpadded = i + 1;
  }
  const bool inflated = ZlibInflate(compressed, r.Text, error);
  if (firstUnpadded != 0) {
    r.Text.clear();
    return fail("rsa", "block " + std::to_string(firstUnpadded) + " of " + std::to_string(blocks) +
                           " has no PKCS#1 padding (wrong key, or not least significant byte "
                           "first)");
  }
  if (!inflated) return fail("zlib", error);
  size_t bad = 0;
  if (!IsValidUtf8(r.Text, bad)) {
    r.Text.clear();
    return fail("utf8", "request text is not UTF-8 at byte " + std::to_string(bad));
  }
  r.Ok = true;
  return r;
}

}  // namespace zel::refsvc
