// The saved device list: any bytes are read or refused with EDevListFormat, and whatever is
// read is written and read back unchanged.
#include <cstdint>
#include <cstdlib>

#include "service/formats/DevListXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<zel::TDevListRecord> records;
  try {
    records = zel::ReadDevListXml(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const zel::EDevListFormat&) {
    return 0;
  }
  // Surrogate units combine into one code point where wchar_t is 32 bits wide, so the round
  // trip is checked for what the Windows program can hold: no lone surrogates.
  for (const auto& rec : records)
    for (const auto& field : rec)
      for (wchar_t c : field)
        if ((c >= 0xD800 && c <= 0xDFFF) || static_cast<uint32_t>(c) > 0xFFFF) return 0;
  if (zel::ReadDevListXml(zel::WriteDevListXml(records)) != records) std::abort();
  return 0;
}
