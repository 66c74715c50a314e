#include "Packet.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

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

bool TPrivateKey::Decrypt(const std::string& block, std::string& plain) const {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(FKey.get(), nullptr);
  bool ok = ctx && EVP_PKEY_decrypt_init(ctx) > 0 &&
            EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) > 0;
  if (ok) {
    size_t len = BlockSize();
    plain.resize(len);
    ok = EVP_PKEY_decrypt(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len,
                          reinterpret_cast<const unsigned char*>(block.data()), block.size()) > 0;
    plain.resize(ok ? len : 0);
  }
  EVP_PKEY_CTX_free(ctx);
  return ok;
}

TPacketResult DecodePacket(const std::string& formBody, const TPrivateKey& key) {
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
  if (cipher.size() % block != 0) {
    return fail("rsa", "encrypted data of " + std::to_string(cipher.size()) +
                           " bytes is not a whole number of " + std::to_string(block) +
                           "-byte blocks");
  }
  std::string compressed;
  for (size_t off = 0; off < cipher.size(); off += block) {
    std::string be(cipher, off, block);
    std::reverse(be.begin(), be.end());
    std::string plain;
    if (!key.Decrypt(be, plain)) {
      return fail("rsa", "block " + std::to_string(off / block + 1) + " of " +
                             std::to_string(cipher.size() / block) +
                             " does not decrypt (wrong key, or not least significant byte first)");
    }
    compressed += plain;
  }

  if (!ZlibInflate(compressed, r.Text, error)) return fail("zlib", error);
  size_t bad = 0;
  if (!IsValidUtf8(r.Text, bad)) {
    r.Text.clear();
    return fail("utf8", "request text is not UTF-8 at byte " + std::to_string(bad));
  }
  r.Ok = true;
  return r;
}

}  // namespace zel::refsvc
