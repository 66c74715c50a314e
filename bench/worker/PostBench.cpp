// Progress as a download reports it: one report per kilobyte of a download of N megabytes
// (200 by default) copied block by block. Three runs of the same worker loop:
//   floor      reports nothing;
//   coalesced  PostCoalesced per kilobyte;
//   sync       Synchronize per kilobyte (the cross-thread round trip a worker must not pay),
//              over a fiftieth of the download, its time scaled up.
// The main thread pumps messages meanwhile, as a window does. Reports each run's median time over
// PASSES interleaved passes (5 at least), the progress runs the main thread made, and the ratios
// against the floor.
//   worker_post_bench [MEGABYTES] [PASSES]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/worker/Worker.h"

namespace {

double Now() {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) / double(freq.QuadPart);
}

enum class TMode { Floor, Coalesced, Sync };

class TDownloadLike : public zel::TWorkerThread {
 public:
  TDownloadLike(TMode mode, long long bytes) : FMode(mode), FBytes(bytes) {}
  long long Shown = 0;  // the progress the main thread last showed
  int Runs = 0;         // progress runs on the main thread

 protected:
  void Execute() override {
    std::vector<char> from(1024, 'x');
    std::vector<char> to(64 * 1024);
    long long done = 0;
    while (done < FBytes) {
      std::memcpy(&to[static_cast<size_t>(done % (64 * 1024))], from.data(), from.size());
      done += static_cast<long long>(from.size());
      if (FMode == TMode::Coalesced) {
        PostCoalesced(0, [this, done] {
          Shown = done;
          ++Runs;
        });
      } else if (FMode == TMode::Sync) {
        Synchronize([this, done] {
          Shown = done;
          ++Runs;
        });
      }
    }
    if (FMode == TMode::Floor) {
      Synchronize([this, done] {
        Shown = done;
        ++Runs;
      });
    }
  }

 private:
  TMode FMode;
  long long FBytes;
};

double RunOnce(TMode mode, long long bytes, int& runs) {
  TDownloadLike worker(mode, bytes);
  double t0 = Now();
  worker.Start();
  zel::WaitForWorker(worker);
  double t = Now() - t0;
  if (worker.Shown != bytes) std::printf("progress ended at %lld of %lld\n", worker.Shown, bytes);
  runs = worker.Runs;
  return t;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  long long megabytes = argc > 1 ? _wtoi64(argv[1]) : 200;
  if (megabytes <= 0) megabytes = 200;
  const long long bytes = megabytes * 1024 * 1024;
  zel::TMainThread::Attach();
  struct {
    const char* name;
    TMode mode;
  } modes[] = {{"floor", TMode::Floor}, {"coalesced", TMode::Coalesced}, {"sync", TMode::Sync}};
  // A round trip costs about half a millisecond under Wine: the synchronised run covers a
  // fiftieth of the download and is scaled up.
  const long long scale[3] = {1, 1, 50};
  // Interleaved passes and medians: a burst of other work on a shared machine hits every mode.
  const int passes = argc > 2 ? std::max(5, _wtoi(argv[2])) : 5;
  std::vector<double> times[3];
  int runs[3] = {};
  for (int p = 0; p < passes; ++p)
    for (int i = 0; i < 3; ++i)
      times[i].push_back(RunOnce(modes[i].mode, bytes / scale[i], runs[i]) * double(scale[i]));
  double median[3];
  for (int i = 0; i < 3; ++i) {
    std::sort(times[i].begin(), times[i].end());
    median[i] = times[i][times[i].size() / 2];
    std::printf("%-10s %10.1f ms  %7d progress runs on the main thread%s\n", modes[i].name,
                median[i] * 1000.0, runs[i], scale[i] > 1 ? " (a fiftieth, time scaled)" : "");
  }
  std::printf("passes: %d (medians)\n", passes);
  std::printf("reports: %lld (one per KiB of %lld MiB)\n", bytes / 1024, megabytes);
  std::printf("ratio coalesced / floor: %.2f\n", median[1] / median[0]);
  std::printf("ratio sync / floor: %.2f\n", median[2] / median[0]);
  return 0;
}
