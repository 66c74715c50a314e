// The scan answer reader: header and items, on any text.
#include <cstdint>

#include "fuzz/FuzzInput.h"
#include "service/formats/ServerAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring answer = zel::fuzz::WideFromBytes(data, size);
  zel::TServerAnswHeader header;
  zel::ProcessServerAnswHeader(answer, header, [](const std::wstring&) {});
  zel::MergeAnswerItems(answer, 8, [](const zel::TAnswerItem&) {}, nullptr);
  return 0;
}
