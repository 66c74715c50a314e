#include "core/win/Crypt.h"

#include <utility>

#include "core/win/Error.h"
#include "core/win/LiveCount.h"

namespace zel {

TCryptProv TCryptProv::VerifyContext() {
  TCryptProv p;
  if (!CryptAcquireContextW(&p.FProv, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
    RaiseLastOSError(L"CryptAcquireContextW");
  LiveAdd(TLiveKind::CryptContext);
  return p;
}

TCryptProv TCryptProv::Acquire(const wchar_t* provider, DWORD type, DWORD flags) {
  TCryptProv p;
  if (!CryptAcquireContextW(&p.FProv, nullptr, provider, type, flags))
    RaiseLastOSError(L"CryptAcquireContextW");
  LiveAdd(TLiveKind::CryptContext);
  return p;
}

TCryptProv::~TCryptProv() {
  if (FProv != 0) {
    CryptReleaseContext(FProv, 0);
    LiveRelease(TLiveKind::CryptContext);
  }
}

TCryptProv::TCryptProv(TCryptProv&& other) noexcept : FProv(std::exchange(other.FProv, 0)) {}

TCryptProv& TCryptProv::operator=(TCryptProv&& other) noexcept {
  if (this != &other) {
    if (FProv != 0) {
      CryptReleaseContext(FProv, 0);
      LiveRelease(TLiveKind::CryptContext);
    }
    FProv = std::exchange(other.FProv, 0);
  }
  return *this;
}

TCryptHash::TCryptHash(const TCryptProv& prov, ALG_ID alg) {
  if (!CryptCreateHash(prov.Get(), alg, 0, 0, &FHash)) RaiseLastOSError(L"CryptCreateHash");
}

TCryptHash::~TCryptHash() {
  if (FHash != 0) CryptDestroyHash(FHash);
}

void TCryptHash::HashData(const void* data, size_t size) {
  const BYTE* p = static_cast<const BYTE*>(data);
  while (size > 0) {
    DWORD piece = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (!CryptHashData(FHash, p, piece, 0)) RaiseLastOSError(L"CryptHashData");
    p += piece;
    size -= piece;
  }
}

std::vector<BYTE> TCryptHash::Value() {
  DWORD size = 0;
  DWORD len = sizeof(size);
  if (!CryptGetHashParam(FHash, HP_HASHSIZE, reinterpret_cast<BYTE*>(&size), &len, 0))
    RaiseLastOSError(L"CryptGetHashParam");
  std::vector<BYTE> value(size);
  if (!CryptGetHashParam(FHash, HP_HASHVAL, value.data(), &size, 0))
    RaiseLastOSError(L"CryptGetHashParam");
  value.resize(size);
  return value;
}

TCryptKey::TCryptKey(const TCryptProv& prov, ALG_ID alg, const TCryptHash& hash, DWORD flags) {
  if (!CryptDeriveKey(prov.Get(), alg, hash.Get(), flags, &FKey))
    RaiseLastOSError(L"CryptDeriveKey");
}

TCryptKey TCryptKey::Import(const TCryptProv& prov, const void* blob, size_t size) {
  TCryptKey k;
  if (!CryptImportKey(prov.Get(), static_cast<const BYTE*>(blob), static_cast<DWORD>(size), 0, 0,
                      &k.FKey))
    RaiseLastOSError(L"CryptImportKey");
  return k;
}

TCryptKey::~TCryptKey() {
  if (FKey != 0) CryptDestroyKey(FKey);
}

TCryptKey::TCryptKey(TCryptKey&& other) noexcept : FKey(std::exchange(other.FKey, 0)) {}

TCryptKey& TCryptKey::operator=(TCryptKey&& other) noexcept {
  if (this != &other) {
    if (FKey != 0) CryptDestroyKey(FKey);
    FKey = std::exchange(other.FKey, 0);
  }
  return *this;
}

void TCryptKey::Encrypt(BYTE* data, DWORD size, bool final) {
  DWORD len = size;
  if (!CryptEncrypt(FKey, 0, final ? TRUE : FALSE, 0, data, &len, size))
    RaiseLastOSError(L"CryptEncrypt");
}

void TCryptKey::Decrypt(BYTE* data, DWORD size, bool final) {
  DWORD len = size;
  if (!CryptDecrypt(FKey, 0, final ? TRUE : FALSE, 0, data, &len))
    RaiseLastOSError(L"CryptDecrypt");
}

}  // namespace zel
