#pragma once
// The install window as the install worker sees it. Every method runs on the main thread: the
// worker posts them and goes on (progress coalesced per kind, everything else in order, each
// device's result included); the window draws, the command line prints, a test records. The
// worker throttles its own progress calls (at most one per 100 ms while downloading, one per
// percent or 100 ms while unpacking).
#include <cstdint>
#include <string>

namespace zel {

// A snapshot of the worker's progress fields, handed to the view with each call.
struct TInstallProgress {
  int Step = 0;  // 1 download, 2 unpack, 3 install
  int ArcNum = 0;
  int TotArcCnt = 0;
  std::wstring ArcName;
  int64_t ArcSize = 0;
  std::wstring DevNames;  // names of the devices the current archive serves
  int64_t DownCurBytes = 0;
  int64_t DownTotBytes = 0;
  int64_t TotReqSize = 0;
  int UnpackCurPrcnt = 0;
  int UnpackTotPrcnt = 0;
  int DevNum = 0;
  int TotDevCnt = 0;
  std::wstring DevName;
};

class TInstallView {
 public:
  virtual ~TInstallView() = default;
  // Step title of step 1, 2 or 3 (any other: the main window's caption).
  virtual void ShowStepTitle(int step) = 0;
  // Every progress text back to "preparing", gauge at 0.
  virtual void ResetProgressTexts() = 0;
  // The busy animation around the restore point, with its text.
  virtual void StartGaugeAnimation() = 0;
  virtual void ShowRestorePointText() = 0;
  virtual void StopGaugeAnimation() = 0;
  virtual void EnableCancel() = 0;
  virtual void DisableCancel() = 0;
  // Archive n of m being checked; a download's bytes; an archive being unpacked; a device
  // being installed.
  virtual void ShowArchiveProgress(const TInstallProgress& p) = 0;
  virtual void ShowDownloadProgress(const TInstallProgress& p) = 0;
  virtual void ShowUnpackProgress(const TInstallProgress& p) = 0;
  virtual void ShowInstallProgress(const TInstallProgress& p) = 0;
  // One device's outcome, right after its helper run (or its refusal).
  virtual void ShowDeviceResult(const std::wstring& deviceUID, const std::wstring& devName,
                                uint32_t code, const std::wstring& text, bool needReboot) = 0;
};

// A view that shows nothing (for tests and benchmarks that only read the outcome).
class TNullInstallView : public TInstallView {
 public:
  void ShowStepTitle(int) override {}
  void ResetProgressTexts() override {}
  void StartGaugeAnimation() override {}
  void ShowRestorePointText() override {}
  void StopGaugeAnimation() override {}
  void EnableCancel() override {}
  void DisableCancel() override {}
  void ShowArchiveProgress(const TInstallProgress&) override {}
  void ShowDownloadProgress(const TInstallProgress&) override {}
  void ShowUnpackProgress(const TInstallProgress&) override {}
  void ShowInstallProgress(const TInstallProgress&) override {}
  void ShowDeviceResult(const std::wstring&, const std::wstring&, uint32_t, const std::wstring&,
                        bool) override {}
};

}  // namespace zel
