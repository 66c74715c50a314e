// The running system's version facts and edition number.
#include <windows.h>

#include "core/win/Module.h"
#include "devices/DevText.h"
#include "devices/WindowsType.h"
#include "devices/Wmi.h"

namespace zel {

int32_t GetOSSKU() {
  std::unique_ptr<TWmiQuery> wmi = ConnectWmi();
  if (!wmi) return 0;
  try {
    std::wstring text;
    for (const auto& row : wmi->Select(L"SELECT OperatingSystemSKU FROM Win32_OperatingSystem",
                                       {L"OperatingSystemSKU"}))
      text = TrimText(row[0]);
    if (text.empty() || text.size() > 9) return 0;
    int32_t v = 0;
    for (wchar_t c : text) {
      if (c < L'0' || c > L'9') return 0;
      v = v * 10 + (c - L'0');
    }
    return v;
  } catch (...) {
    return 0;
  }
}

namespace {

void NameRunningWindows(TWindowsTypeEx& w, const std::function<int32_t()>& sku) {
  w = TWindowsTypeEx();
  OSVERSIONINFOEXW v = {};
  v.dwOSVersionInfoSize = sizeof v;
  if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&v))) return;
  TVersionFacts f;
  f.Major = v.dwMajorVersion;
  f.Minor = v.dwMinorVersion;
  f.Build = v.dwBuildNumber;
  f.SPName = v.szCSDVersion;
  f.SPMajor = v.wServicePackMajor;
  f.SPMinor = v.wServicePackMinor;
  f.SuiteMask = v.wSuiteMask;
  f.ProductType = v.wProductType;
  // The machine's architecture, not this 32-bit process's.
  SYSTEM_INFO si = {};
  using TGetNativeSystemInfo = void(WINAPI*)(SYSTEM_INFO*);
  auto native = KernelEntry<TGetNativeSystemInfo>("GetNativeSystemInfo");
  if (native)
    native(&si);
  else
    GetSystemInfo(&si);
  f.NativeArchitecture = si.wProcessorArchitecture;
  f.ServerR2 = GetSystemMetrics(SM_SERVERR2) != 0;
  w = NameWindows(f, sku);
}

}  // namespace

void GetWindowsTypeEx(TWindowsTypeEx& w) { NameRunningWindows(w, GetOSSKU); }

void GetWindowsVersion(TWindowsTypeEx& w) {
  NameRunningWindows(w, [] { return 0; });
}

}  // namespace zel
