#pragma once
// SHA-1 and RC4 as the Windows base cryptographic provider uses them for the protected
// resources, so the build can encipher them on Linux.
#include <array>
#include <cstdint>
#include <string>

namespace zel::cipher {

std::array<uint8_t, 20> Sha1(const std::string& bytes);
std::string HexUpper(const uint8_t* data, size_t size);

// The key of the base provider for CALG_RC4 derived from a SHA-1 hash with no flags:
// 40 bits of the digest followed by 88 zero bits of salt.
std::array<uint8_t, 16> BaseProviderRc4Key(const std::array<uint8_t, 20>& digest);

class TRc4 {
 public:
  TRc4(const uint8_t* key, size_t size);
  void Apply(std::string& data);

 private:
  uint8_t FS[256];
  uint8_t FI = 0;
  uint8_t FJ = 0;
};

// The whole resource transformation: pass phrase = SHA-1 of the secret in upper-case hex; key
// from the SHA-1 of the pass phrase's first n bytes of UTF-16LE (n = its length); RC4 over the
// data (a stream cipher: enciphering and deciphering are the same).
std::string CipherResource(const std::string& secret, const std::string& data);

}  // namespace zel::cipher
