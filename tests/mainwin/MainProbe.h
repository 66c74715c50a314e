#pragma once
// What the window tests look at inside the main window beyond what a user sees: whether the
// start-up count has ended, the notification-area icon's record, and the shared lists a test
// arranges between workers. The window names this class as a friend; nothing else uses it.
#include "ui/main/MainForm.h"

namespace zel::ui {

class TMainFormProbe {
 public:
  static bool CountDone(const TMainForm& f) { return f.FCountDone; }
  static bool TrayIconAdded(const TMainForm& f) { return f.FTray.Added(); }
  static const TTrayIcon& Tray(const TMainForm& f) { return f.FTray; }
  static const TDrvList& DrvList(const TMainForm& f) { return f.FDrvList; }
  static TDrvList& Devices(TMainForm& f) { return f.FDrvList; }
  static TGUIDList& Classes(TMainForm& f) { return f.FGuidList; }
  static void FillBackupTree(TMainForm& f) { f.BackupPage().Fill(f.FListGeneration); }
};

}  // namespace zel::ui
