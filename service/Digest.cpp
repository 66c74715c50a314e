/*
 * Computes MD5 and SHA-1 digests through CryptoAPI, and each call opens its own verify-only
 * provider context and hash object. Buffers, files and wide strings all end in ToDigest, which
 * copies the hash value into the fixed 16-byte array. Hex turns bytes into upper-case digits, both
 * for the MD5 text form and for the SHA-1 result.
 */
#include "service/Digest.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "core/win/Crypt.h"
#include "core/win/Error.h"
#include "core/win/Handle.h"

namespace zel {
namespace {

constexpr DWORD kFilePiece = 4096;

TMD5Digest ToDigest(const std::vector<BYTE>& v) {
  TMD5Digest d{};
  // At most 16 bytes are copied; a shorter hash value leaves the remaining bytes zero.
  std::copy_n(v.begin(), std::min<size_t>(v.size(), d.size()), d.begin());
  return d;
}

template <typename Char>
std::basic_string<Char> Hex(const BYTE* p, size_t n) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::basic_string<Char> s;
  s.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    // The high nibble comes first: the byte 0x3A gives "3A".
    s.push_back(static_cast<Char>(kDigits[p[i] >> 4]));
    s.push_back(static_cast<Char>(kDigits[p[i] & 15]));
  }
  return s;
}

}  // namespace

TMD5Digest MD5Buffer(const void* data, size_t size) {
  TCryptProv prov = TCryptProv::VerifyContext();
  TCryptHash hash(prov, CALG_MD5);
  hash.HashData(data, size);
  return ToDigest(hash.Value());
}

TMD5Digest MD5File(const std::wstring& path) {
  // Sharing write access as well lets the digest be taken of a file that another handle still
  // holds open for writing.
  THandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.IsValid()) RaiseLastOSError(L"CreateFileW");
  TCryptProv prov = TCryptProv::VerifyContext();
  TCryptHash hash(prov, CALG_MD5);
  BYTE piece[kFilePiece];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.Get(), piece, kFilePiece, &got, nullptr)) RaiseLastOSError(L"ReadFile");
    // A successful read of zero bytes marks the end of the file.
    if (got == 0) break;
    hash.HashData(piece, got);
  }
  return ToDigest(hash.Value());
}

TMD5Digest MD5String(const std::wstring& text) {
  std::vector<BYTE> bytes;
  bytes.reserve(text.size() * 2);
  for (wchar_t c : text) {
    bytes.push_back(static_cast<BYTE>(c & 0xFF));
    bytes.push_back(static_cast<BYTE>((c >> 8) & 0xFF));
  }
  // For "AB" the loop makes 41 00 42 00, and this keeps only 41 00.
  bytes.resize(text.size());  // n bytes for n characters, not 2n
  return MD5Buffer(bytes.data(), bytes.size());
}

std::wstring MD5DigestToStr(const TMD5Digest& digest) {
  return Hex<wchar_t>(digest.data(), digest.size());
}

std::string Sha1HexUpper(const std::string& text) {
  TCryptProv prov = TCryptProv::VerifyContext();
  TCryptHash hash(prov, CALG_SHA1);
  hash.HashData(text.data(), text.size());
  std::vector<BYTE> v = hash.Value();
  return Hex<char>(v.data(), v.size());
}

}  // namespace zel
