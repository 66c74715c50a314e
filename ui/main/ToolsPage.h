#pragma once
// The partner tools page: two tools of the maker, each downloaded on request on a worker of its
// own, checked, and started only when it matches.
#include <string>

#include "core/worker/Worker.h"
#include "ui/main/PageHost.h"
#include "ui/main/ToolOffer.h"
#include "ui/widgets/Gauge.h"
#include "ui/widgets/Panel.h"
#include "ui/widgets/PictureBox.h"

namespace zel::ui {

class TToolsPage {
 public:
  explicit TToolsPage(TPageHost& host) : FHost(host) {}
  void Build(TPanel& page);
  void Show(bool init);
  void ApplyTexts();
  // A download runs (its worker is stopped when the page goes).
  bool Downloading() const { return FLink.Running(); }

 private:
  void ToolClick(int i);
  void ToolDone(int i);
  void UpdateInstalled();

  TPageHost& FHost;
  TLabel FTitle;
  TLabel FLabelInfo;
  TLabel FLabelName[2], FLabelStatus[2];
  TSkinButton FBtnTool[2];
  TGauge FGauge[2];
  int FToolIndex = -1;
  TToolOutcome FDone = TToolOutcome::NetworkError;
  std::wstring FDetail, FFile;
  // Declared after the controls it updates: it is stopped before they go.
  TWorkerLink FLink;
};

}  // namespace zel::ui
