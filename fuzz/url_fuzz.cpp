// Addresses and URL encoding of any text.
#include <cstdint>

#include "fuzz/FuzzInput.h"
#include "service/formats/RequestUrl.h"
#include "service/formats/UrlEncode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring text = zel::fuzz::WideFrom(data, size);
  zel::SplitRequestURL(text);
  zel::URLEncode(text);
  zel::URLEncode(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
