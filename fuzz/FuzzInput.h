#pragma once
// Turning fuzz bytes into the program's texts: wide text as UTF-16LE pairs, so every 16-bit
// unit (surrogates and U+0000 included) can reach the parsers.
#include <cstddef>
#include <cstdint>
#include <string>

namespace zel::fuzz {

inline std::wstring WideFrom(const uint8_t* data, size_t size) {
  std::wstring out;
  out.reserve(size / 2);
  for (size_t i = 0; i + 1 < size; i += 2)
    out += static_cast<wchar_t>(data[i] | (static_cast<unsigned>(data[i + 1]) << 8));
  return out;
}

// Texts the service writes are ASCII or UTF-8; here each byte becomes one unit.
inline std::wstring WideFromBytes(const uint8_t* data, size_t size) {
  return std::wstring(data, data + size);
}

}  // namespace zel::fuzz
