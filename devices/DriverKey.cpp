#include "devices/DriverKey.h"

#include <windows.h>

#include "core/DebugLog.h"
#include "core/win/Registry.h"

namespace zel {

TDriverKeyValues ReadDriverKey(const std::wstring& driverName) {
  TDriverKeyValues v;
  const std::wstring path = L"SYSTEM\\CurrentControlSet\\Control\\Class\\" + driverName;
  TRegKey key;
  if (!key.Open(HKEY_LOCAL_MACHINE, path) || !key.ValueExists(L"InfPath")) return v;
  v.HasInfPath = true;
  // Text values only; a value of another type reads as empty.
  auto read = [&](const wchar_t* name, std::wstring& out) {
    std::optional<std::wstring> text = key.ReadText(name);
    out = text.value_or(L"");
    if (!text && key.ValueExists(name) && IsDebugMode())
      DebugLog(L"  TScanThread: value " + std::wstring(name) + L" of " + path +
               L" is not text, read as empty");
  };
  read(L"DriverDate", v.DriverDate);
  read(L"ProviderName", v.ProviderName);
  read(L"DriverVersion", v.DriverVersion);
  read(L"InfPath", v.InfPath);
  read(L"InfSection", v.InfSection);
  read(L"InfSectionExt", v.InfSectionExt);
  return v;
}

}  // namespace zel
