#pragma once
// The results page: the count of offers, "Update all", and the driver grid with a button and a
// "don't offer again" link on each row.
#include <string>

#include "ui/main/Grids.h"
#include "ui/main/PageHost.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/Panel.h"
#include "ui/widgets/PictureBox.h"

namespace zel::ui {

class TResultsPage {
 public:
  explicit TResultsPage(TPageHost& host) : FHost(host) {}
  void Build(TPanel& page);
  // Fills the grid from the device list; the note (why the list is empty) shown when asked.
  void Show(bool note);
  void ApplyTexts();
  // The count line: "outdated drivers found" and that number.
  void SetCount(int offers);
  TLabel& Count() { return FCount; }
  TLabel& Note() { return FNote; }
  HWND Grid() const { return FGrid.Hwnd(); }

 private:
  // What a results row draws, line by line: the device's name (cut with "..." where its column
  // is too narrow), its class, and the version line in its four pieces. False for a row that
  // names no device: it draws its background only.
  struct TRowLines {
    std::wstring Name, Category;
    std::wstring Versions[4];
  };
  bool RowLines(int row, TRowLines& lines) const;
  // The row as a reader gets it (kGridGetRowText): the name in full, the class, the version
  // line, the button and the link under it; empty for a row that names no device.
  std::wstring RowText(int row) const;
  void Fill();
  void DrawCell(HDC dc, int col, int row, const RECT& r);
  void GridMouseMove(int x, int y);
  void GridMouseUp(int x, int y);
  void GridWheel(int delta);
  bool OverRowButton(int x, int y, int& row) const;
  bool OverHideLink(int x, int y, int& row) const;
  // The position (from 1) in the device list of the device a row shows; 0 for none.
  int RowDevice(int row) const;
  // What the mouse is on in a row (the object of the row's button cell).
  static constexpr intptr_t kOverUpdateButton = 1;
  static constexpr intptr_t kOverHideLink = 2;

  TPageHost& FHost;
  TLabel FCount, FBack, FNote;
  TSkinButton FBtnUpdateAll;
  TStringGrid FGrid;
  TPicture FRowBack, FRowBtnNa, FRowBtnA;
  TClassIcons FIcons;
};

}  // namespace zel::ui
