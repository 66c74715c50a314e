// The strict number readers and the tag rule: a number is read or refused, never wrapped.
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "service/formats/TextNum.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring text = zel::fuzz::WideFromBytes(data, size);
  try {
    int32_t v = zel::StrToInt(text);
    if (zel::StrToInt64(text) != v) std::abort();
  } catch (const zel::EConvertError&) {
  }
  try {
    zel::StrToInt64(text);
  } catch (const zel::EConvertError&) {
  }
  try {
    zel::StrToUInt32(text);
  } catch (const zel::EConvertError&) {
  }
  zel::IsAlnumRun(text);
  zel::ExtractTag(text, L"<a>", L"</a>", size % 7);
  return 0;
}
