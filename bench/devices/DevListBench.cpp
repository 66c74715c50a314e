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
#include "devices/SetupApi.h"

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
  zel::UnloadSetupApi();
  return 0;
}
