#pragma once
// Plants newdev.dll (tests/install/PlantDll.c, the build's 32- or 64-bit copy to match the
// helper this system runs) where a user without rights could put it, and tells the loader to
// prefer such a file, as Windows does for a DLL that is not a known system DLL. What loaded it
// is listed in the marker file. Wine reads WINEDLLOVERRIDES only from the environment it was
// started with, never from a Windows process's own, so the preference goes through the
// prefix's DllOverrides key for the life of this object.
#include <windows.h>

#include <string>
#include <vector>

#include "core/FileUtil.h"
#include "tests/support/TestSupport.h"

namespace zel::test {

class TPlantedNewdev {
 public:
  // folders: where to put it (created when missing).
  TPlantedNewdev(const std::vector<std::wstring>& folders, const std::wstring& marker)
      : FMarker(marker) {
    BOOL wow = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow);
    std::wstring plant = EnvPath(wow ? L"ZEL_PLANT64" : L"ZEL_PLANT32");
    DeleteFileW(FMarker.c_str());
    for (const std::wstring& f : folders) {
      ForceDirectories(f);
      std::wstring at = f + (f.back() == L'\\' ? L"" : L"\\") + L"newdev.dll";
      if (CopyFileW(plant.c_str(), at.c_str(), FALSE)) FPlanted.push_back(at);
    }
    SetEnvironmentVariableW(L"ZEL_PLANT_MARKER", FMarker.c_str());
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kOverrides, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &key, nullptr) == ERROR_SUCCESS) {
      const wchar_t kNativeFirst[] = L"native,builtin";
      RegSetValueExW(key, L"newdev", 0, REG_SZ, reinterpret_cast<const BYTE*>(kNativeFirst),
                     sizeof(kNativeFirst));
      RegCloseKey(key);
    }
  }
  ~TPlantedNewdev() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kOverrides, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      RegDeleteValueW(key, L"newdev");
      RegCloseKey(key);
    }
    SetEnvironmentVariableW(L"ZEL_PLANT_MARKER", nullptr);
    for (const std::wstring& p : FPlanted) DeleteFileW(p.c_str());
  }
  const std::vector<std::wstring>& Planted() const { return FPlanted; }
  // The programs that loaded it, one per line; empty when none did.
  std::string Loaders() const { return FileExists(FMarker) ? ReadFileBytes(FMarker) : ""; }

 private:
  static constexpr const wchar_t* kOverrides = L"Software\\Wine\\DllOverrides";
  std::wstring FMarker;
  std::vector<std::wstring> FPlanted;
};

}  // namespace zel::test
