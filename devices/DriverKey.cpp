#include "devices/DriverKey.h"

#include <windows.h>

#include <optional>

#include "core/DebugLog.h"
#include "core/win/Registry.h"

namespace zel {

namespace {

// A value of the key as text: REG_SZ, or REG_EXPAND_SZ as stored (unexpanded); other types read
// as none. One query each: under Wine every registry call is a round trip to the server, and
// the inventory reads six values of some hundreds of keys. A value longer than the buffer takes
// the general reader.
std::optional<std::wstring> ReadValueText(const TRegKey& key, const wchar_t* name, bool& exists) {
  wchar_t buf[512];
  DWORD type = 0;
  DWORD size = sizeof buf;
  const LONG rc = RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  exists = rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA;
  if (rc == ERROR_MORE_DATA) return key.ReadText(name);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
  std::wstring text(buf, size / sizeof(wchar_t));
  // Stored strings usually carry their terminating zero, but need not.
  const size_t end = text.find(L'\0');
  if (end != std::wstring::npos) text.resize(end);
  return text;
}

}  // namespace

TDriverKeyValues ReadDriverKey(const std::wstring& driverName) {
  TDriverKeyValues v;
  const std::wstring path = L"SYSTEM\\CurrentControlSet\\Control\\Class\\" + driverName;
  TRegKey key;
  if (!key.Open(HKEY_LOCAL_MACHINE, path)) return v;
  // Text values only; a value of another type reads as empty.
  auto read = [&](const wchar_t* name, std::wstring& out) {
    bool exists = false;
    std::optional<std::wstring> text = ReadValueText(key, name, exists);
    out = text.value_or(L"");
    if (!text && exists && IsDebugMode())
      DebugLog(L"  TScanThread: value " + std::wstring(name) + L" of " + path +
               L" is not text, read as empty");
    return exists;
  };
  // A key without an InfPath value, of whatever type, holds no installed driver.
  if (!read(L"InfPath", v.InfPath)) return v;
  v.HasInfPath = true;
  read(L"DriverDate", v.DriverDate);
  read(L"ProviderName", v.ProviderName);
  read(L"DriverVersion", v.DriverVersion);
  read(L"InfSection", v.InfSection);
  read(L"InfSectionExt", v.InfSectionExt);
  return v;
}

}  // namespace zel
