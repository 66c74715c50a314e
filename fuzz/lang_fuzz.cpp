// Fuzz target of the translation data: any bytes parse without a fault, and what is read writes
// out in a form that reads back to the same texts with no complaint.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/lang/formats/LangCheck.h"
#include "ui/lang/formats/LangData.h"

using namespace zel::lang;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TLangParse first = ParseLangData(bytes);
  const std::string written = WriteLangData(first.Table);
  TLangParse second = ParseLangData(written);
  if (!second.Issues.empty() || WriteLangData(second.Table) != written) __builtin_trap();
  CheckComplete(first.Table);
  FindTextUses(bytes);
  if (DecodeUtf8(EncodeUtf8(DecodeUtf8(bytes))) != DecodeUtf8(bytes)) __builtin_trap();
  return 0;
}
