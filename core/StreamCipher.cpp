#include "core/StreamCipher.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "core/win/Crypt.h"
#include "core/formats/Rc4Sha1.h"

namespace zel {
namespace {

void RunCipher(bool encrypt, std::istream& source, std::ostream& target,
               const std::wstring& passPhrase, DWORD provFlags, DWORD provType, ALG_ID cipherAlg,
               ALG_ID hashAlg, size_t chunkSize) {
  if (chunkSize == 0 || chunkSize > 0x10000000) throw std::invalid_argument("chunk size");
  TCryptProv prov =
      TCryptProv::Acquire(provType == PROV_RSA_FULL ? MS_DEF_PROV_W : nullptr, provType, provFlags);
  TCryptHash hash(prov, hashAlg);
  // Half of the UTF-16LE form: as many bytes as the pass phrase has characters.
  hash.HashData(passPhrase.data(), passPhrase.size());
  TCryptKey key(prov, cipherAlg, hash, 0);

  source.clear();
  source.seekg(0);
  target.seekp(0);
  if (!source || !target) throw std::ios_base::failure("stream cannot be rewound");
  std::vector<char> buf(chunkSize);
  for (;;) {
    // The pass that finds the source already exhausted reads nothing and closes the cipher.
    bool atEnd = source.peek() == std::char_traits<char>::eof();
    source.clear();
    source.read(buf.data(), static_cast<std::streamsize>(chunkSize));
    DWORD got = static_cast<DWORD>(source.gcount());
    if (source.bad()) throw std::ios_base::failure("source cannot be read");
    source.clear();
    BYTE* p = reinterpret_cast<BYTE*>(buf.data());
    if (encrypt)
      key.Encrypt(p, got, atEnd);
    else
      key.Decrypt(p, got, atEnd);
    target.write(buf.data(), got);
    if (!target) throw std::ios_base::failure("target cannot be written");
    if (atEnd) break;
  }
}

std::string CipherBytes(const std::string& data, const std::wstring& passPhrase) {
  // This program's settings in our own code: each provider context loads the provider's DLL
  // afresh once the last one is released, 3 to 4 ms under Wine, and the installed-device list
  // is read and written several times a scan. The key is the base provider's, the same the
  // build's tool enciphers the resources with (a test holds both against CryptoAPI). RC4 is
  // its own inverse.
  const std::string hashed(reinterpret_cast<const char*>(passPhrase.data()), passPhrase.size());
  const std::array<uint8_t, 16> key = cipher::BaseProviderRc4Key(cipher::Sha1(hashed));
  cipher::TRc4 rc4(key.data(), key.size());
  std::string out = data;
  rc4.Apply(out);
  return out;
}

}  // namespace

void StreamDecipher(std::istream& source, std::ostream& target, const std::wstring& passPhrase,
                    DWORD provFlags, DWORD provType, ALG_ID cipherAlg, ALG_ID hashAlg,
                    size_t chunkSize) {
  RunCipher(false, source, target, passPhrase, provFlags, provType, cipherAlg, hashAlg, chunkSize);
}

void StreamEncipher(std::istream& source, std::ostream& target, const std::wstring& passPhrase,
                    DWORD provFlags, DWORD provType, ALG_ID cipherAlg, ALG_ID hashAlg,
                    size_t chunkSize) {
  RunCipher(true, source, target, passPhrase, provFlags, provType, cipherAlg, hashAlg, chunkSize);
}

std::string DecipherBytes(const std::string& data, const std::wstring& passPhrase) {
  return CipherBytes(data, passPhrase);
}

std::string EncipherBytes(const std::string& data, const std::wstring& passPhrase) {
  return CipherBytes(data, passPhrase);
}

std::wstring CipherPassPhrase(const std::string& bytes) {
  const std::array<uint8_t, 20> digest = cipher::Sha1(bytes);
  const std::string hex = cipher::HexUpper(digest.data(), digest.size());
  return std::wstring(hex.begin(), hex.end());
}

}  // namespace zel
