// Installed-device rows as the registry may hold them after any damage.
#include <cstdint>

#include "fuzz/FuzzInput.h"
#include "service/formats/RegListRows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::wstring row = zel::fuzz::WideFromBytes(data, size);
  try {
    zel::RegList1_GetItem(row, [](const std::wstring&) {});
  } catch (const zel::EConvertError&) {
  }
  zel::CountRowSeparators(row);
  std::vector<std::wstring> rows{row, row + L"|x"};
  try {
    zel::DeleteOldRows(rows, 30, 45000.0, nullptr);
  } catch (const zel::EConvertError&) {
  }
  return 0;
}
