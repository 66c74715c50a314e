// The results page: what the scan offers and the way to install it.
#include "ui/main/ResultsPage.h"

#include "ui/lang/Lang.h"
#include "ui/main/ControlIds.h"

namespace zel::ui {

void TResultsPage::Build(TPanel& page) {
  HWND p = page.Hwnd();
  MakeTitle(FCount, p, 10, 22, 460);
  FBack.Create(p, 10, 60, 300, 18, L"");
  FBack.SetLink(true);
  FBack.SetColor(Rgb(0x1565C0));
  FBack.OnClick = [this] { FHost.ShowPage(TMainPage::Overview); };
  FBtnUpdateAll.Create(p, 488, 26, 250, 40, L"btn_250_40_green", L"");
  FBtnUpdateAll.OnClick = [this] { FHost.Install(L""); };
  FNote.Create(p, 10, 110, 728, 40, L"");
  FNote.SetWordWrap(true);
  FNote.SetColor(Rgb(0xC05000));
  FNote.Show(false);
  FGrid.Create(p, 0, 100, 748, 360, L"ts6SgDrvList");
  FGrid.SetBackground(Rgb(0xF5F8FA));
  FGrid.SetRowHeight(60);
  FGrid.OnRowText = [this](int row) { return RowText(row); };
  FGrid.OnDrawCell = [this](HDC dc, int col, int row, const RECT& r, bool) { DrawCell(dc, col, row, r); };
  FGrid.OnMouseMove = [this](int x, int y) { GridMouseMove(x, y); };
  FGrid.OnMouseUp = [this](int x, int y, UINT) { GridMouseUp(x, y); };
  FGrid.OnMouseWheel = [this](int delta) { GridWheel(delta); };
  FGrid.OnTopRowChanged = [this] {
    for (int r = 0; r < FGrid.RowCount(); ++r)
      if (FGrid.Cell(2, r).Object) {
        FGrid.SetCellObject(2, r, 0);
        FGrid.InvalidateCell(2, r);
      }
  };
  FRowBack = LoadGifResource(L"bg_step3_table_drv");
  FRowBtnNa = LoadPngResource(L"btn_150_24_green_na");
  FRowBtnA = LoadPngResource(L"btn_150_24_green_a");
  ids::SetId(FCount.Hwnd(), ids::kOfferCount);
  ids::SetId(FBack.Hwnd(), ids::kBackToOverview);
  ids::SetId(FBtnUpdateAll.Hwnd(), ids::kUpdateAll);
  ids::SetId(FNote.Hwnd(), ids::kResultsNote);
  ids::SetId(FGrid.Hwnd(), ids::kDriverGrid);
}

void TResultsPage::Show(bool note) {
  FBtnUpdateAll.Reset();
  Fill();
  // Above the empty grid, so the grid cannot cover it.
  FNote.Show(note);
  if (note) SetWindowPos(FNote.Hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void TResultsPage::ApplyTexts() {
  FBtnUpdateAll.SetCaption(lang::Text(L"TMainForm", L"ts6BtnUpdateNowLb.Caption"));
  FBack.SetText(lang::Text(L"TMainForm", L"ts6LabelBack.Caption"));
  SetCount(FHost.Settings().odDrivers);
  FGrid.Invalidate();
}

void TResultsPage::SetCount(int offers) {
  FCount.SetText(lang::Msg(L"strrsOutOfDateDriversFound") + L" " + std::to_wstring(offers));
}

}  // namespace zel::ui
