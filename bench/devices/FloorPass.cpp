/*
 * Measures time for the benchmarks, reduces pass times to a median, and walks every present device
 * the way the inventory does while storing nothing. For each device it reads the class description
 * once per new class GUID, five registry properties, the instance id and six values of the
 * device's driver key. All of these go into fixed stack buffers that each read overwrites.
 */
#include "bench/devices/FloorPass.h"

#include <windows.h>
// needs the Windows types declared first
#include <setupapi.h>

#include <algorithm>
#include <set>
#include <string>

namespace zel::bench {

double Seconds() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

// Sorts its own copy and takes index size/2: for four times that is the third smallest, for five
// the middle one.
double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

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
    // Reset each round because SetupDiEnumDeviceInfo requires cbSize set to the structure's size.
    data = {};
    data.cbSize = sizeof data;
    if (!SetupDiEnumDeviceInfo(set, i, &data)) break;
    ++n;
    // driver is kept apart from buf because the driver key path is built from it after the later
    // reads have reused buf.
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

}  // namespace zel::bench
