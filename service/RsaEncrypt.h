#pragma once
// RSA encryption of request packets with the service's public key.
#include <string>

namespace zel {

// Name of the RCDATA resource that holds the service key (names are not case-sensitive).
extern const wchar_t kServiceKeyResource[];

// The bytes of the RCDATA resource "sysintapi_pub" of this program: a 148-byte PUBLICKEYBLOB.
// Empty when it is missing (the debug log says so).
std::string ServiceKeyFromResource();

// PKCS #1 v1.5 blocks of the whole source: chunks of (block size - 11) bytes, each encrypted
// into one block as CryptoAPI returns it (least significant byte first), padded with bytes of
// the system's random generator. 1024-bit key: 117 bytes in, 128 out. The key is a
// PUBLICKEYBLOB of the key-exchange kind. A key that is not one (or is empty) gives no output,
// a failing random generator ends the output where it stands: the post still goes out and the
// service rejects it.
std::string RSAEncryptStream(const std::string& source, const std::string& keyBlob);

}  // namespace zel
