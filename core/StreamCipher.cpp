#include "core/StreamCipher.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "core/win/Crypt.h"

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

std::string CipherBytes(bool encrypt, const std::string& data, const std::wstring& passPhrase) {
  // A stream cipher gives the same bytes whatever the pieces: a buffer in one piece spares a
  // call per chunk (ten thousand for the language texts, read before the splash window shows).
  static_assert(kCipherAlg == CALG_RC4, "one piece is the same as chunks only for a stream cipher");
  std::istringstream in(data);
  std::ostringstream out;
  RunCipher(encrypt, in, out, passPhrase, kCipherProvFlags, kCipherProvType, kCipherAlg,
            kCipherHashAlg, std::max(kCipherChunk, data.size()));
  return out.str();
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
  return CipherBytes(false, data, passPhrase);
}

std::string EncipherBytes(const std::string& data, const std::wstring& passPhrase) {
  return CipherBytes(true, data, passPhrase);
}

}  // namespace zel
