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

namespace {

double Now() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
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
  int devices = zel::bench::FloorPass();

  // Interleaved passes and medians: the machine is shared, and a burst of other work should
  // hit both sides alike.
  std::vector<double> floorTimes, buildTimes;
  for (int i = 0; i < passes; ++i) {
    double t0 = Now();
    zel::bench::FloorPass();
    double t1 = Now();
    zel::BuildDevList(drv, classes, level, view);
    double t2 = Now();
    floorTimes.push_back(t1 - t0);
    buildTimes.push_back(t2 - t1);
  }
  double floorTime = Median(floorTimes), buildTime = Median(buildTimes);
  std::printf("devices walked: %d, listed: %d in %d classes, passes: %d\n", devices, drv.Count(),
              classes.Count(), passes);
  std::printf("floor (bare walk and registry reads): %.2f ms per pass (median)\n",
              floorTime * 1000);
  std::printf("BuildDevList: %.2f ms per pass (median)\n", buildTime * 1000);
  std::printf("ratio BuildDevList / floor: %.2f\n", buildTime / floorTime);
  zel::UnloadSetupApi();
  return 0;
}
