// The INI text of settings files and embedded constants.
#include <cstdint>

#include "core/IniText.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  size_t bom = 0;
  zel::DetectBom(bytes, &bom);
  zel::TIniText ini;
  ini.Load(zel::fuzz::WideFrom(data, size));
  ini.ReadString(L"main", L"key");
  ini.HasSection(L"Main");
  return 0;
}
