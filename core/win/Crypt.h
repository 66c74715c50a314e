#pragma once
// CryptoAPI owners: a provider context, a hash object and a key. Each closes in its destructor;
// provider contexts are counted in the live-object counts.
#include <windows.h>
#include <wincrypt.h>

#include <cstddef>
#include <vector>

namespace zel {

class TCryptProv {
 public:
  // The base provider (PROV_RSA_FULL) with a verify-only context: no key container is touched.
  static TCryptProv VerifyContext();
  // CryptAcquireContextW with no key container; provider may be null for the type's default.
  static TCryptProv Acquire(const wchar_t* provider, DWORD type, DWORD flags);
  TCryptProv() = default;
  ~TCryptProv();
  TCryptProv(const TCryptProv&) = delete;
  TCryptProv& operator=(const TCryptProv&) = delete;
  TCryptProv(TCryptProv&& other) noexcept;
  TCryptProv& operator=(TCryptProv&& other) noexcept;
  HCRYPTPROV Get() const { return FProv; }

 private:
  HCRYPTPROV FProv = 0;
};

class TCryptHash {
 public:
  // CryptCreateHash; raises EOSError on failure.
  TCryptHash(const TCryptProv& prov, ALG_ID alg);
  ~TCryptHash();
  TCryptHash(const TCryptHash&) = delete;
  TCryptHash& operator=(const TCryptHash&) = delete;
  // CryptHashData; any size (fed in pieces that fit a DWORD).
  void HashData(const void* data, size_t size);
  // CryptGetHashParam(HP_HASHVAL). Finishes the hash: no more data can be fed afterwards.
  std::vector<BYTE> Value();
  HCRYPTHASH Get() const { return FHash; }

 private:
  HCRYPTHASH FHash = 0;
};

// A key: a session key made from a hash, or a key imported from a blob. Destroyed in its
// destructor.
class TCryptKey {
 public:
  // CryptDeriveKey; raises EOSError on failure.
  TCryptKey(const TCryptProv& prov, ALG_ID alg, const TCryptHash& hash, DWORD flags);
  // CryptImportKey of a key blob (a PUBLICKEYBLOB, ...); raises EOSError on failure.
  static TCryptKey Import(const TCryptProv& prov, const void* blob, size_t size);
  TCryptKey() = default;
  ~TCryptKey();
  TCryptKey(const TCryptKey&) = delete;
  TCryptKey& operator=(const TCryptKey&) = delete;
  TCryptKey(TCryptKey&& other) noexcept;
  TCryptKey& operator=(TCryptKey&& other) noexcept;
  // CryptEncrypt / CryptDecrypt in place on a stream cipher (no padding: the length stays).
  void Encrypt(BYTE* data, DWORD size, bool final);
  void Decrypt(BYTE* data, DWORD size, bool final);
  HCRYPTKEY Get() const { return FKey; }

 private:
  HCRYPTKEY FKey = 0;
};

}  // namespace zel
