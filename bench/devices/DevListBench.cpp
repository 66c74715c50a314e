// BuildDevList over the machine's devices against the floor: the same SetupAPI walk and
// registry reads with fixed buffers and no lists. Prints both times and their ratio.
//   bench_devlist [passes]      (default 20)
#include <windows.h>
// needs the Windows types declared first
#include <setupapi.h>

#include <cstdio>
#include <cwchar>
#include <set>
#include <string>

#include "devices/DevEnum.h"
#include "devices/SetupApi.h"

namespace {

double Now() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

// What any inventory has to do at least; returns the number of devices.
int FloorPass() {
  HDEVINFO set = SetupDiGetClassDevsExW(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES,
                                        nullptr, nullptr, nullptr);
  if (set == INVALID_HANDLE_VALUE) return 0;
  static const DWORD props[] = {SPDRP_FRIENDLYNAME, SPDRP_DEVICEDESC, SPDRP_DRIVER,
                                SPDRP_HARDWAREID, SPDRP_COMPATIBLEIDS};
  static const wchar_t* const values[] = {L"InfPath",       L"DriverDate", L"ProviderName",
                                          L"DriverVersion", L"InfSection", L"InfSectionExt"};
  std::set<std::wstring> classes;
  int n = 0;
  SP_DEVINFO_DATA data;
  for (DWORD i = 0;; ++i) {
    data = {};
    data.cbSize = sizeof data;
    if (!SetupDiEnumDeviceInfo(set, i, &data)) break;
    ++n;
    wchar_t buf[4096], driver[512] = {};
    wchar_t guid[40];
    StringFromGUID2(data.ClassGuid, guid, 40);
    if (classes.insert(guid).second)
      SetupDiGetClassDescriptionW(&data.ClassGuid, buf, 1024, nullptr);
    for (DWORD p : props) {
      DWORD type = 0;
      BYTE* out =
          p == SPDRP_DRIVER ? reinterpret_cast<BYTE*>(driver) : reinterpret_cast<BYTE*>(buf);
      DWORD size = p == SPDRP_DRIVER ? sizeof driver : sizeof buf;
      SetupDiGetDeviceRegistryPropertyW(set, &data, p, &type, out, size, nullptr);
    }
    SetupDiGetDeviceInstanceIdW(set, &data, buf, 4096, nullptr);
    HKEY key;
    std::wstring path = std::wstring(L"SYSTEM\\CurrentControlSet\\Control\\Class\\") + driver;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
      for (const wchar_t* v : values) {
        DWORD size = sizeof buf;
        RegQueryValueExW(key, v, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size);
      }
      RegCloseKey(key);
    }
  }
  SetupDiDestroyDeviceInfoList(set);
  return n;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int passes = argc > 1 ? _wtoi(argv[1]) : 20;
  if (passes < 1) passes = 1;
  zel::LoadSetupApi();
  zel::TDrvList drv;
  zel::TGUIDList classes;
  std::wstring level;
  zel::TPlainDevListView view;
  // One warm-up pass of each: the first touches of the registry cost the same for both.
  zel::BuildDevList(drv, classes, level, view);
  int devices = FloorPass();

  double floorTime = 0, buildTime = 0;
  for (int i = 0; i < passes; ++i) {
    double t0 = Now();
    FloorPass();
    double t1 = Now();
    zel::BuildDevList(drv, classes, level, view);
    double t2 = Now();
    floorTime += t1 - t0;
    buildTime += t2 - t1;
  }
  std::printf("devices walked: %d, listed: %d in %d classes, passes: %d\n", devices, drv.Count(),
              classes.Count(), passes);
  std::printf("floor (bare walk and registry reads): %.2f ms per pass\n",
              floorTime * 1000 / passes);
  std::printf("BuildDevList: %.2f ms per pass\n", buildTime * 1000 / passes);
  std::printf("ratio BuildDevList / floor: %.2f\n", buildTime / floorTime);
  zel::UnloadSetupApi();
  return 0;
}
