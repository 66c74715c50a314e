#pragma once
// Base64 (standard alphabet, "=" padding) as the service expects it, and the decoder for the
// images its answers carry.
#include <string>

namespace zel {

// Packet form: a CR LF after every 19th complete four-character group (76 characters), the
// last complete group included; the final padded group never counts. So a body whose length
// is a multiple of 57 bytes ends with CR LF and any other ends with its last group.
std::string Base64EncodeLines(const std::string& bytes);
// One line, no breaks.
std::string Base64Encode(const std::string& bytes);
// Decodes standard Base64; characters outside the alphabet (line breaks) are skipped, and
// decoding stops at the first "=".
std::string Base64Decode(const std::string& text);

}  // namespace zel
