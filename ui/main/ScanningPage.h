#pragma once
// The scanning page, the scan engine's view: status line, two gauges, the class grid.
#include "ui/main/Grids.h"
#include "ui/main/PageHost.h"
#include "ui/widgets/Gauge.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/Panel.h"
#include "ui/widgets/PictureBox.h"

namespace zel::ui {

class TScanningPage {
 public:
  explicit TScanningPage(TPageHost& host) : FHost(host) {}
  void Build(TPanel& page);
  void ApplyTexts();
  // Empty grid and gauges at zero, for a scan about to start.
  void Prepare();

  // What the scan's view writes to.
  TLabel& Status() { return FStatus; }
  TGauge& ClassGauge() { return FClassGauge; }
  TGauge& TotalGauge() { return FTotalGauge; }
  TStringGrid& Grid() { return FGrid; }

 private:
  void DrawClassCell(HDC dc, int col, int row, const RECT& r);

  TPageHost& FHost;
  TLabel FTitle, FInfo, FStatus;
  TGauge FClassGauge, FTotalGauge;
  TPictureBox FGridHead;
  TLabel FLabelClass, FLabelCount;
  TStringGrid FGrid;
  TPicture FRowBack;
  TClassIcons FIcons;
};

}  // namespace zel::ui
