#pragma once
// Form encoding of the packet and of the error text in the internet-problem address.
#include <string>

namespace zel {

// A-Z a-z 0-9 and ! $ ' ( ) * - . @ _ stay; a space becomes "+"; any other character below 128
// becomes "%XX" (upper-case hex); a character of 128 or above becomes its UTF-8 bytes, each as
// "%XX". So "+" is %2B, "/" %2F, "=" %3D, CR %0D and LF %0A.
std::string URLEncode(const std::wstring& text);
// The same for 8-bit text whose bytes are all below 128 (Base64); other bytes are taken as
// code points 128..255.
std::string URLEncode(const std::string& text);

// UTF-16 to UTF-8 without the platform: pairs of surrogates make one code point, a lone
// surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::wstring& text);

}  // namespace zel
