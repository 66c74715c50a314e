#pragma once
// SHA-1 and SHA-256 in our own code: catalog member hashes must be computed the same way on
// every Windows we run on, and XP's base provider has no SHA-256. Pure C++.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zel {

class TSha1 {
 public:
  TSha1();
  void Update(const void* data, size_t size);
  std::array<uint8_t, 20> Final();

 private:
  void Block(const uint8_t* p);
  uint32_t FH[5];
  uint8_t FBuf[64];
  size_t FUsed = 0;
  uint64_t FBytes = 0;
};

class TSha256 {
 public:
  TSha256();
  void Update(const void* data, size_t size);
  std::array<uint8_t, 32> Final();

 private:
  void Block(const uint8_t* p);
  uint32_t FH[8];
  uint8_t FBuf[64];
  size_t FUsed = 0;
  uint64_t FBytes = 0;
};

// Both digests of the same bytes, fed once.
struct TBothHashes {
  TSha1 Sha1;
  TSha256 Sha256;
  void Update(const void* data, size_t size) {
    Sha1.Update(data, size);
    Sha256.Update(data, size);
  }
};

// Digest bytes as upper-case hexadecimal.
std::wstring HexUpper(const uint8_t* data, size_t size);
template <size_t N>
std::wstring HexUpper(const std::array<uint8_t, N>& d) {
  return HexUpper(d.data(), N);
}

}  // namespace zel
