// Base64 both ways: what is encoded decodes back.
#include <cstdint>
#include <cstdlib>

#include "service/formats/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  zel::Base64Decode(bytes);
  if (zel::Base64Decode(zel::Base64Encode(bytes)) != bytes) std::abort();
  if (zel::Base64Decode(zel::Base64EncodeLines(bytes)) != bytes) std::abort();
  return 0;
}
