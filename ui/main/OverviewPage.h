#pragma once
// The overview: the machine's facts, the last scan with its status picture, the scan button.
#include "ui/main/PageHost.h"
#include "ui/widgets/Panel.h"
#include "ui/widgets/PictureBox.h"

namespace zel::ui {

class TOverviewPage {
 public:
  explicit TOverviewPage(TPageHost& host) : FHost(host) {}
  void Build(TPanel& page);
  // Fills the facts and the last scan from the settings and the device list as they are now.
  void Show();
  void ApplyTexts();

 private:
  void SetStatusImage(int status);

  TPageHost& FHost;
  TLabel FTitle1, FTitle2;
  TLabel FFactNames[7], FFactValues[7];
  TLabel FLastScan, FLastScanDate, FOutdated, FOutdatedCount, FHint;
  TPictureBox FStatus;
  TSkinButton FBtnScan;
};

}  // namespace zel::ui
