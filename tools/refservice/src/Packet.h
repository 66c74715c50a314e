#pragma once
// The service side of the request packet: the "data" form field, URL-decoded, Base64-decoded,
// cut into key-sized RSA blocks that the client writes least significant byte first, each
// block reversed and decrypted (PKCS#1 v1.5), the plain chunks joined and inflated (zlib), the
// result read as UTF-8.
//
// A peer must not learn whether a block it made up has valid padding (that answer, asked often
// enough, decrypts a captured request): a block whose padding fails stands for random bytes and
// decoding goes on, so the post fails later like any other garbage. Only the result's Stage
// says where it failed, for the service's own records.
#include <memory>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;

namespace zel::refsvc {

class TPrivateKey {
 public:
  // Reads a PEM private key; throws std::runtime_error naming the file when it cannot.
  static TPrivateKey FromPemFile(const std::string& path);
  static TPrivateKey FromPem(const std::string& pem);
  size_t BlockSize() const;
  // Decrypts one big-endian RSA block of BlockSize bytes. Always gives plain bytes: when the
  // PKCS#1 v1.5 padding is wrong (or the block is no valid ciphertext), random bytes of the
  // block's size, chosen without a branch on the padding, and `padded` false.
  std::string Decrypt(const std::string& block, bool& padded) const;

 private:
  struct TFree {
    void operator()(EVP_PKEY* key) const;
  };
  std::shared_ptr<EVP_PKEY> FKey;
};

struct TPacketResult {
  bool Ok = false;
  std::string Stage;  // where decoding stopped: "form", "base64", "rsa", "zlib", "utf8"
  std::string Error;  // what was wrong there
  std::string Text;   // the request text (UTF-8) when Ok
};

// maxBlocks: a post of more RSA blocks is refused before any is decrypted.
TPacketResult DecodePacket(const std::string& formBody, const TPrivateKey& key, size_t maxBlocks);

}  // namespace zel::refsvc
