// The reference service's request decoding after the RSA stage: form field, Base64, zlib,
// UTF-8 and the strict request reader, on any bytes.
#include <cstdint>

#include "Codec.h"
#include "Request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zel::refsvc;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string error, decoded, inflated;
  FormField(bytes, "data", error);
  PercentDecode(bytes, true, decoded);
  Base64Decode(bytes, decoded, error);
  ZlibInflate(bytes, inflated, error);
  size_t bad = 0;
  IsValidUtf8(bytes, bad);
  ParseRequest(bytes, size % 2 ? TRequestKind::Scan : TRequestKind::DriverRequest);
  SplitIdList(bytes);
  return 0;
}
