#pragma once
// The backup page: every device of the local list as a tree under its class, the installed
// driver of the device under the mouse, and the backup button.
#include "core/win/ImageList.h"
#include "ui/main/PageHost.h"
#include "ui/widgets/Panel.h"
#include "ui/widgets/PictureBox.h"
#include "ui/widgets/Tree.h"

namespace zel::ui {

class TBackupPage {
 public:
  explicit TBackupPage(TPageHost& host) : FHost(host) {}
  void Build(TPanel& page);
  // listsRead: a worker has read the device list (the tree is filled from it then).
  void Show(bool listsRead, int listGeneration);
  void ApplyTexts();
  // Fills the tree from the lists of that generation (the count of workers that wrote them).
  void Fill(int listGeneration);
  // The system's class pictures, when it has them; the tree takes them at once.
  void SetClassImages(TImageList list);

 private:
  void ShowDetails(LPARAM data);

  TPageHost& FHost;
  TLabel FTitle;
  TLabel FLabelInfo;
  TTreeView FTree;
  TLabel FCaptions[4], FValues[4];
  TSkinButton FBtnBackup;
  TImageList FClassImages;  // the system's class pictures, when it has them
  TImageList FTreeImages;   // else the program's own, made for the tree
  int FTreeGeneration = -1;  // the lists the tree shows
};

}  // namespace zel::ui
