#pragma once
// The scanning page on a console: class rows as they are counted, the status line, and the
// Retry/Cancel question when the service cannot be reached.
#include "scan/ScanThread.h"

namespace zel::cli {

class TConsoleScanView : public TScanView {
 public:
  explicit TConsoleScanView(bool interactive) : FInteractive(interactive) {}
  std::wstring Text(const std::wstring& id) override;
  void ResetScanView(const std::wstring& status) override;
  void AddClassRow(int classPos, const std::wstring& className,
                   const std::wstring& status) override;
  void ShowScanProgress(int curPercent, int totPercent, bool showCount, int count) override;
  void ShowStatusText(const std::wstring& text) override;
  void StartBusyProgress() override {}
  void StopBusyProgress() override {}
  void ShowWait() override {}
  void CloseWait() override {}
  bool AskRetry(const std::wstring& text) override;
  void OpenURL(const std::wstring& url) override;
  TDevListView& DevListView() override { return FPlain; }

  // The support page offered after a Cancel.
  std::wstring SupportURL;

 private:
  void EndClassLine();

  bool FInteractive;
  TPlainDevListView FPlain;
  std::wstring FClass;
  int FCount = 0;
  bool FOpenLine = false;
};

}  // namespace zel::cli
