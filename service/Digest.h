#pragma once
// MD5 and SHA-1 on the platform's CryptoAPI (base provider, verify-only context).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zel {

using TMD5Digest = std::array<uint8_t, 16>;

TMD5Digest MD5Buffer(const void* data, size_t size);
// Digest of a whole file, read in pieces of at most 4096 bytes (never loaded whole). Raises
// EOSError with the open error when the file cannot be opened.
TMD5Digest MD5File(const std::wstring& path);
// Feeds the text's UTF-16LE bytes, but only the first n of them where n is the number of
// characters: the installation identifier has always been made this way.
TMD5Digest MD5String(const std::wstring& text);
// 32 upper-case hexadecimal digits in digest order.
std::wstring MD5DigestToStr(const TMD5Digest& digest);
// SHA-1 of the bytes of an 8-bit text as 40 upper-case hexadecimal digits.
std::string Sha1HexUpper(const std::string& text);

}  // namespace zel
