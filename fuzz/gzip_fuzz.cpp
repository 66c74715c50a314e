// gzip members as answers bring them, under the program's inflate cap.
#include <cstdint>

#include "service/formats/Zlib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    zel::GzipDecode(std::string(reinterpret_cast<const char*>(data), size), 1u << 20);
  } catch (const zel::EDecompressError&) {
  }
  return 0;
}
