#pragma once
// The stream cipher of the protected resources and of the installed-device list: RC4 keyed by
// the SHA-1 of a pass phrase, on the platform's CryptoAPI.
#include <windows.h>

#include <wincrypt.h>

#include <cstddef>
#include <iosfwd>
#include <string>

namespace zel {

// The settings every caller of this program uses.
constexpr DWORD kCipherProvFlags = CRYPT_VERIFYCONTEXT;
constexpr DWORD kCipherProvType = PROV_RSA_FULL;
constexpr ALG_ID kCipherAlg = CALG_RC4;
constexpr ALG_ID kCipherHashAlg = CALG_SHA1;
constexpr size_t kCipherChunk = 32;

// Deciphers the whole source, from its start, into the target from its start. The key is
// derived from a hash of the pass phrase's UTF-16LE bytes, but only as many bytes as it has
// characters (data made by earlier versions depends on this). For PROV_RSA_FULL the base
// provider is named explicitly: its RC4 key length is the same on every Windows and under Wine,
// whereas the type's default provider differs between systems. Raises EOSError when a
// cryptographic call fails, std::ios_base::failure when a stream cannot be read or written.
void StreamDecipher(std::istream& source, std::ostream& target, const std::wstring& passPhrase,
                    DWORD provFlags, DWORD provType, ALG_ID cipherAlg, ALG_ID hashAlg,
                    size_t chunkSize);
// The same steps with encryption.
void StreamEncipher(std::istream& source, std::ostream& target, const std::wstring& passPhrase,
                    DWORD provFlags, DWORD provType, ALG_ID cipherAlg, ALG_ID hashAlg,
                    size_t chunkSize);

// Byte-buffer forms with this program's settings, computed without CryptoAPI: the same bytes
// as the stream forms give with kCipher* (the base provider's 40-bit RC4 key with its 88 zero
// bits of salt). Never raise.
std::string DecipherBytes(const std::string& data, const std::wstring& passPhrase);
std::string EncipherBytes(const std::string& data, const std::wstring& passPhrase);

// The pass phrase form of this program's ciphered stores: the SHA-1 of the bytes as 40
// upper-case hexadecimal digits. Our own SHA-1, like the byte forms.
std::wstring CipherPassPhrase(const std::string& bytes);

}  // namespace zel
