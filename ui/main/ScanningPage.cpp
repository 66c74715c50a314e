// The scanning page: what the scan engine reports, class by class.
#include "ui/main/ScanningPage.h"

#include "core/win/Gdi.h"
#include "ui/lang/Lang.h"
#include "ui/main/ControlIds.h"

namespace zel::ui {

void TScanningPage::Build(TPanel& page) {
  HWND p = page.Hwnd();
  MakeTitle(FTitle, p, 4, 4, 400);
  FInfo.Create(p, 410, 10, 334, 18, L"");
  FInfo.SetAlign(TAlign::Right);
  FInfo.SetColor(Rgb(0x606870));
  FStatus.Create(p, 4, 30, 740, 16, L"");
  FClassGauge.Create(p, 4, 50, 740, 20);
  FTotalGauge.Create(p, 4, 76, 740, 20);
  FGridHead.Create(p, 4, 100, 740, 24, L"bg_step2_table_head");
  FLabelClass.Create(FGridHead.Hwnd(), 61, 4, 300, 16, L"");
  FLabelClass.SetColor(Rgb(0x404850));
  FLabelCount.Create(FGridHead.Hwnd(), 499, 4, 241, 16, L"");
  FLabelCount.SetAlign(TAlign::Center);
  FLabelCount.SetColor(Rgb(0x404850));
  FGrid.Create(p, 4, 124, 740, 336, L"ts5sgGuidList");
  FGrid.SetBackground(Rgb(0xF5F8FA));
  FGrid.SetRowHeight(42);
  FGrid.SetVScrollVisible(true);
  FGrid.OnDrawCell = [this](HDC dc, int col, int row, const RECT& r, bool) { DrawClassCell(dc, col, row, r); };
  FRowBack = LoadGifResource(L"bg_step2_table_cat");
  ids::SetId(FStatus.Hwnd(), ids::kScanStatus);
  ids::SetId(FClassGauge.Hwnd(), ids::kClassGauge);
  ids::SetId(FTotalGauge.Hwnd(), ids::kTotalGauge);
  ids::SetId(FGrid.Hwnd(), ids::kClassGrid);
}

void TScanningPage::ApplyTexts() {
  FTitle.SetText(lang::Text(L"TMainForm", L"ts5LabelTitle.Caption"));
  FInfo.SetText(lang::Text(L"TMainForm", L"ts5LabelInfo.Caption"));
  FLabelClass.SetText(lang::Text(L"TMainForm", L"ts5LabelClass.Caption"));
  FLabelCount.SetText(lang::Text(L"TMainForm", L"ts5LabelCount.Caption"));
}

void TScanningPage::Prepare() {
  FGrid.SetColCount(2);
  FGrid.SetColWidth(0, 499);
  FGrid.SetColWidth(1, 249);
  FGrid.SetRowCount(0);
  for (TGauge* g : {&FClassGauge, &FTotalGauge}) {
    g->SetValue(0);
    g->SetTextFormat(L"%d%%");
    g->SetTextures(LoadGifResource(L"TS5PROG_MAIN"), LoadGifResource(L"TS5PROG_BG"));
  }
}

void TScanningPage::DrawClassCell(HDC dc, int col, int row, const RECT& r) {
  if (!FRowBack.Empty()) FRowBack.Draw(dc, r.left, r.top, r.right - r.left, FRowBack.Height());
  SetBkMode(dc, TRANSPARENT);
  TFontSpec spec;
  spec.Points = 10;
  TGdiObject font = CreateUiFont(spec);
  TSelectObject select(dc, font.Get());
  SetTextColor(dc, Rgb(0x1E1E1E));
  const TGridCell& cell = FGrid.Cell(col, row);
  if (col == 0) {
    const TGUIDList& classes = FHost.Classes();
    int index = static_cast<int>(FGrid.Cell(0, row).Object);
    if (index < 1 || index > classes.Count()) return;
    std::wstring guid = classes[index].ClassGUID;
    // A class without a GUID is shown with the icon of the class for other devices.
    if (guid == L"{00000000-0000-0000-0000-000000000000}") guid = L"{4D36E97E-E325-11CE-BFC1-08002BE10318}";
    FIcons.Draw(dc, classes, guid, "U", r.left + 14, r.top + 5);
    TextOutW(dc, r.left + 61, r.top + 11, cell.Text.c_str(), static_cast<int>(cell.Text.size()));
  } else {
    SIZE size{};
    GetTextExtentPoint32W(dc, cell.Text.c_str(), static_cast<int>(cell.Text.size()), &size);
    int x = r.left + (r.right - r.left + 1) / 2 - (size.cx + 1) / 2;
    TextOutW(dc, x, r.top + 11, cell.Text.c_str(), static_cast<int>(cell.Text.size()));
  }
}

}  // namespace zel::ui
