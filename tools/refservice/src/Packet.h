#pragma once
// The service side of the request packet: the "data" form field, URL-decoded, Base64-decoded,
// cut into key-sized RSA blocks that the client writes least significant byte first, each
// block reversed and decrypted (PKCS#1 v1.5), the plain chunks joined and inflated (zlib), the
// result read as UTF-8.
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
  // Decrypts one big-endian RSA block; false on a padding or size fault.
  bool Decrypt(const std::string& block, std::string& plain) const;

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

TPacketResult DecodePacket(const std::string& formBody, const TPrivateKey& key);

}  // namespace zel::refsvc
