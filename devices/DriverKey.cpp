#include "devices/DriverKey.h"

#include <windows.h>

#include <cwchar>
#include <vector>

#include "core/DebugLog.h"

namespace zel {
namespace {

class TRegKey {
 public:
  TRegKey() = default;
  ~TRegKey() {
    if (FKey) RegCloseKey(FKey);
  }
  TRegKey(const TRegKey&) = delete;
  TRegKey& operator=(const TRegKey&) = delete;

  bool OpenRead(HKEY root, const std::wstring& path) {
    return RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &FKey) == ERROR_SUCCESS;
  }
  bool HasValue(const wchar_t* name) const {
    return RegQueryValueExW(FKey, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  }
  // Text of a string value; empty when it is missing or of another type (odd set then).
  std::wstring ReadText(const wchar_t* name, bool& odd) const {
    odd = false;
    DWORD type = 0, bytes = 0;
    if (RegQueryValueExW(FKey, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) return L"";
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
      odd = true;
      return L"";
    }
    std::vector<wchar_t> buf(bytes / sizeof(wchar_t) + 1, 0);
    bytes = static_cast<DWORD>((buf.size() - 1) * sizeof(wchar_t));
    if (RegQueryValueExW(FKey, name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &bytes) !=
        ERROR_SUCCESS)
      return L"";
    size_t chars = std::min<size_t>(bytes / sizeof(wchar_t), buf.size() - 1);
    return std::wstring(buf.data(), wcsnlen(buf.data(), chars));
  }

 private:
  HKEY FKey = nullptr;
};

}  // namespace

TDriverKeyValues ReadDriverKey(const std::wstring& driverName) {
  TDriverKeyValues v;
  const std::wstring path = L"SYSTEM\\CurrentControlSet\\Control\\Class\\" + driverName;
  TRegKey key;
  if (!key.OpenRead(HKEY_LOCAL_MACHINE, path) || !key.HasValue(L"InfPath")) return v;
  v.HasInfPath = true;
  auto read = [&](const wchar_t* name, std::wstring& out) {
    bool odd = false;
    out = key.ReadText(name, odd);
    if (odd && IsDebugMode())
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
