#pragma once
// Byte encodings the service meets at its edges: form fields, Base64, zlib and gzip, digests.
// Every decoder is strict and reports the first fault in words, so a client mistake is named.
#include <cstdint>
#include <optional>
#include <string>

namespace zel::refsvc {

struct TDecodeError {
  std::string Text;
};

// Value of one field of an application/x-www-form-urlencoded body ("+" is a space, "%XX" a
// byte). Empty optional when the field is absent; Error set when its escapes are broken.
std::optional<std::string> FormField(const std::string& body, const std::string& name,
                                     std::string& error);
// Percent-decoding of a path segment ("+" stays a plus sign).
bool PercentDecode(const std::string& text, bool plusIsSpace, std::string& out);
// Percent-encoding of everything outside A-Z a-z 0-9 - . _ ~.
std::string PercentEncode(const std::string& text);

// Standard alphabet with "=" padding; CR and LF are skipped wherever they stand (the client
// breaks its text into lines), anything else outside the alphabet is an error.
bool Base64Decode(const std::string& text, std::string& out, std::string& error);
std::string Base64Encode(const std::string& bytes);

// A whole zlib stream (RFC 1950): header, deflate data and Adler-32 trailer, nothing after it,
// inflating to at most kMaxInflated bytes.
constexpr size_t kMaxInflated = 64 * 1024 * 1024;
bool ZlibInflate(const std::string& data, std::string& out, std::string& error);
// Raw deflate data (as a zip entry holds it).
bool InflateRaw(const std::string& data, std::string& out, std::string& error);
// One gzip member (RFC 1952) at zlib's default level.
std::string GzipCompress(const std::string& data);
bool GzipDecompress(const std::string& data, std::string& out);

std::string Md5HexUpper(const std::string& bytes);
bool IsValidUtf8(const std::string& text, size_t& badOffset);

}  // namespace zel::refsvc
