#pragma once
// The installed driver's values in its driver key: the device's driver name under
// HKLM\SYSTEM\CurrentControlSet\Control\Class.
#include <string>

namespace zel {

struct TDriverKeyValues {
  bool HasInfPath = false;  // the key opened and holds "InfPath"; otherwise nothing else is read
  std::wstring DriverDate, ProviderName, DriverVersion, InfPath, InfSection, InfSectionExt;
};

// Reads the key read-only. A missing value reads as empty text; so does a value that is not
// text (REG_SZ or REG_EXPAND_SZ): one odd driver key must not fail the whole inventory. Such a
// value is noted in the debug log.
TDriverKeyValues ReadDriverKey(const std::wstring& driverName);

}  // namespace zel
