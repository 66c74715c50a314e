// BuildDevList over the machine's devices against the floor: the same SetupAPI walk and
// registry reads with fixed buffers and no lists. Prints both times and their ratio.
//   bench_devlist [passes]      (default 20)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "bench/devices/FloorPass.h"
#include "devices/DevEnum.h"
#include "devices/DriverKey.h"
#include "devices/SetupApi.h"

namespace {

// No class pictures: what the inventory costs without them.
class TNoIcons : public zel::TClassIconSource {
 public:
  zel::TImageList OpenImageList() override { return zel::TImageList(); }
  int ImageIndex(const zel::TImageList&, const GUID&) override { return -1; }
  zel::TIcon LoadIcon(const GUID&) override { return zel::TIcon(); }
};

// The floor's share of the driver keys: the six values of each key, one read each.
void FloorDriverKeys(const std::vector<std::wstring>& drivers) {
  static const wchar_t* const values[] = {L"InfPath",       L"DriverDate", L"ProviderName",
                                          L"DriverVersion", L"InfSection", L"InfSectionExt"};
  wchar_t buf[4096];
  for (const std::wstring& d : drivers) {
    HKEY key;
    std::wstring path = L"SYSTEM\\CurrentControlSet\\Control\\Class\\" + d;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
    for (const wchar_t* v : values) {
      DWORD size = sizeof buf;
      RegQueryValueExW(key, v, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size);
    }
    RegCloseKey(key);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int passes = argc > 1 ? _wtoi(argv[1]) : 20;
  // The protocol's least: a median of five.
  if (passes < 5) passes = 5;
  zel::LoadSetupApi();
  zel::TDrvList drv;
  zel::TGUIDList classes;
  std::wstring level;
  zel::TPlainDevListView view;
  // One warm-up pass of each: the first touches of the registry cost the same for both.
  zel::BuildDevList(drv, classes, level, view);
  int devices = zel::bench::FloorPass();

  // Interleaved passes and medians: the machine is shared, and a burst of other work should
  // hit both sides alike.
  std::vector<double> floorTimes, buildTimes;
  for (int i = 0; i < passes; ++i) {
    double t0 = zel::bench::Seconds();
    zel::bench::FloorPass();
    double t1 = zel::bench::Seconds();
    zel::BuildDevList(drv, classes, level, view);
    double t2 = zel::bench::Seconds();
    floorTimes.push_back(t1 - t0);
    buildTimes.push_back(t2 - t1);
  }
  double floorTime = zel::bench::Median(floorTimes), buildTime = zel::bench::Median(buildTimes);
  std::printf("devices walked: %d, listed: %d in %d classes, passes: %d\n", devices, drv.Count(),
              classes.Count(), passes);
  std::printf("floor (bare walk and registry reads): %.2f ms per pass (median)\n",
              floorTime * 1000);
  std::printf("BuildDevList: %.2f ms per pass (median)\n", buildTime * 1000);
  std::printf("ratio BuildDevList / floor: %.2f (target 1.1)\n", buildTime / floorTime);

  // Where the difference goes: the inventory without class pictures, and the driver keys read
  // by the inventory's reader against the floor's one read per value, each interleaved.
  std::vector<std::wstring> drivers;
  for (const zel::TDrvRec& d : drv) drivers.push_back(d.DeviceClassName);
  TNoIcons noIcons;
  std::vector<double> plainTimes, keyTimes, floorKeyTimes;
  for (int i = 0; i < passes; ++i) {
    double t0 = zel::bench::Seconds();
    zel::BuildDevList(drv, classes, level, view, &noIcons);
    double t1 = zel::bench::Seconds();
    for (const std::wstring& d : drivers) zel::ReadDriverKey(d);
    double t2 = zel::bench::Seconds();
    FloorDriverKeys(drivers);
    double t3 = zel::bench::Seconds();
    plainTimes.push_back(t1 - t0);
    keyTimes.push_back(t2 - t1);
    floorKeyTimes.push_back(t3 - t2);
  }
  const double plain = zel::bench::Median(plainTimes);
  std::printf("share: class pictures %.2f ms (BuildDevList without them: %.2f ms)\n",
              (buildTime - plain) * 1000, plain * 1000);
  std::printf("share: driver keys %.2f ms by the inventory's reader, %.2f ms by the floor's\n",
              zel::bench::Median(keyTimes) * 1000, zel::bench::Median(floorKeyTimes) * 1000);
  zel::UnloadSetupApi();
  return 0;
}
