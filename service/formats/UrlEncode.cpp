/*
 * Form-encodes text: the text is first turned into UTF-8, then each byte is kept as it is, becomes
 * '+' for a space, or is written as a percent escape. Utf16ToUtf8 pairs surrogates itself, so the
 * result does not depend on the platform's conversion. Both URLEncode overloads share
 * EncodeCodePoint for the rule applied to each character.
 */
#include "service/formats/UrlEncode.h"

#include <cstdint>
#include <cstring>

namespace zel {
namespace {

const char kHex[] = "0123456789ABCDEF";

// UTF-8 length by range: 1 byte below 0x80, 2 below 0x800, 3 below 0x10000, otherwise 4. For
// example, 0xE9 gives 0xC0|3 = C3 and 0x80|0x29 = A9.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool Unreserved(uint32_t c) {
  // The c != 0 test is needed because strchr also finds the string's terminating nul, which would
  // otherwise make code point 0 unreserved.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         (c != 0 && c < 128 && std::strchr("!$'()*-._@", static_cast<int>(c)) != nullptr);
}

void Escape(std::string& out, unsigned char b) {
  out += '%';
  // The high nibble comes first: byte 0x2F gives "%2F".
  out += kHex[b >> 4];
  out += kHex[b & 15];
}

void EncodeCodePoint(std::string& out, uint32_t c) {
  if (Unreserved(c)) {
    out += static_cast<char>(c);
  } else if (c == ' ') {
    out += '+';
  } else if (c < 128) {
    Escape(out, static_cast<unsigned char>(c));
  } else {
    std::string utf8;
    AppendUtf8(utf8, c);
    for (char b : utf8) Escape(out, static_cast<unsigned char>(b));
  }
}

}  // namespace

std::string Utf16ToUtf8(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // wchar_t is 16 bits on Windows (UTF-16) and 32 bits elsewhere (code points).
    uint32_t c = static_cast<uint32_t>(text[i]);
    // At the end of the text next is 0, which lies outside the low-surrogate range, so a high
    // surrogate in last place counts as lone.
    uint32_t next = i + 1 < text.size() ? static_cast<uint32_t>(text[i + 1]) : 0;
    if (c >= 0xD800 && c <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
      // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
      ++i;
    } else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::string URLEncode(const std::wstring& text) {
  std::string out;
  out.reserve(text.size() * 3);
  std::string utf8 = Utf16ToUtf8(text);
  // Walk the UTF-8 form: an ASCII byte is one character, a lead byte starts a character of 128
  // or above whose bytes are all escaped.
  for (unsigned char b : utf8) {
    // Bytes of 128 or above belong to a multi-byte character and are each escaped, so "é" becomes
    // "%C3%A9".
    if (b < 128)
      EncodeCodePoint(out, b);
    else
      Escape(out, b);
  }
  return out;
}

std::string URLEncode(const std::string& text) {
  std::string out;
  out.reserve(text.size() * 3);
  // Each byte is treated as a code point, so a byte 0xE9 is first widened to UTF-8 and comes out
  // as "%C3%A9", not "%E9".
  for (unsigned char b : text) EncodeCodePoint(out, b);
  return out;
}

}  // namespace zel
