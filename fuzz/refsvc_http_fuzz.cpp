// The reference service's HTTP request head reader.
#include <cstdint>

#include "Http.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zel::refsvc::THttpRequest req;
  zel::refsvc::ParseRequestHead(std::string(reinterpret_cast<const char*>(data), size), req);
  return 0;
}
