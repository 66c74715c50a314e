// The class grid of the scanning page and the driver grid of the results page: filling,
// drawing, the per-row update button and "don't offer again" link (hover, click), the wheel.
#include "core/DebugLog.h"
#include "scan/HiddenOffers.h"
#include "ui/lang/Lang.h"
#include "ui/main/MainForm.h"

namespace zel::ui {

namespace {

constexpr COLORREF kNameColor = Rgb(0xF51607);
constexpr COLORREF kInstalledColor = Rgb(0xF51607);
constexpr COLORREF kOfferedColor = Rgb(0x069110);
constexpr int kDrvColFixed = 216;  // widths of columns 0, 2 and 3, and the grid's frame

int TextWidth(HDC dc, const std::wstring& s) {
  SIZE size{};
  GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &size);
  return size.cx;
}

// Draws s at (x, y) and returns the x where the next piece starts.
int Piece(HDC dc, int x, int y, const std::wstring& s, COLORREF color) {
  SetTextColor(dc, color);
  TextOutW(dc, x, y, s.c_str(), static_cast<int>(s.size()));
  return x + TextWidth(dc, s);
}

TGdiObject Font(int points) {
  TFontSpec f;
  f.Points = points;
  return CreateUiFont(f);
}

std::wstring IconName(std::wstring guid, const wchar_t* suffix) {
  std::wstring name;
  for (wchar_t c : guid)
    if (c != L'{' && c != L'}' && c != L'-') name += c;
  return name + suffix;
}

}  // namespace

bool TMainForm::DrawClassIcon(HDC dc, const std::wstring& guid, const char* suffixCase, int x, int y) {
  if (guid.empty()) return false;
  const std::wstring name = IconName(guid, suffixCase[0] == 'U' ? L"_ICO32" : L"_ico32");
  TIconCacheEntry* entry = nullptr;
  for (auto& e : FIconCache)
    if (e.Name == name) entry = &e;
  if (!entry) {
    FIconCache.push_back({name, LoadPngResource(name)});
    entry = &FIconCache.back();
  }
  if (!entry->Picture.Empty()) {
    entry->Picture.Draw(dc, x, y, 32, 32);
    return true;
  }
  int idx = FindGUIDIndex(guid, FGuidList);
  if (idx >= 1 && FGuidList[idx].IconHandle) {
    DrawIconEx(dc, x, y, static_cast<HICON>(FGuidList[idx].IconHandle), 32, 32, 0, nullptr, DI_NORMAL);
    return true;
  }
  return false;
}

void TMainForm::DrawClassCell(HDC dc, int col, int row, const RECT& r) {
  if (!FRowBackCat.Empty()) FRowBackCat.Draw(dc, r.left, r.top, r.right - r.left, FRowBackCat.Height());
  SetBkMode(dc, TRANSPARENT);
  TGdiObject font = Font(10);
  TSelectObject select(dc, font.Get());
  SetTextColor(dc, Rgb(0x1E1E1E));
  const TGridCell& cell = ts5sgGuidList.Cell(col, row);
  if (col == 0) {
    int index = static_cast<int>(ts5sgGuidList.Cell(0, row).Object);
    if (index < 1 || index > FGuidList.Count()) return;
    std::wstring guid = FGuidList[index].ClassGUID;
    // A class without a GUID is shown with the icon of the class for other devices.
    if (guid == L"{00000000-0000-0000-0000-000000000000}") guid = L"{4D36E97E-E325-11CE-BFC1-08002BE10318}";
    DrawClassIcon(dc, guid, "U", r.left + 14, r.top + 5);
    TextOutW(dc, r.left + 61, r.top + 11, cell.Text.c_str(), static_cast<int>(cell.Text.size()));
  } else {
    int w = TextWidth(dc, cell.Text);
    int x = r.left + (r.right - r.left + 1) / 2 - (w + 1) / 2;
    TextOutW(dc, x, r.top + 11, cell.Text.c_str(), static_cast<int>(cell.Text.size()));
  }
}

void TMainForm::Fillts6sgDrvList() {
  TStringGrid& g = ts6SgDrvList;
  g.SetColCount(4);
  g.SetRowCount(0);
  const bool scroll = FSettings.odDrivers >= 7;
  const int bar = scroll ? GetSystemMetrics(SM_CXVSCROLL) : 0;
  g.SetColWidth(0, 51);
  g.SetColWidth(1, g.Width() - kDrvColFixed - bar);
  g.SetColWidth(2, 152);
  g.SetColWidth(3, 13);
  g.SetVScrollVisible(scroll);
  int rows = 0;
  for (int i = 1; i <= FDrvList.Count(); ++i) {
    const TDrvRec& d = FDrvList[i];
    if (d.nDriverDate.empty() || d.Hidden) continue;
    g.SetRowCount(++rows);
    g.ClearRow(rows - 1);
    g.SetCellText(0, rows - 1, d.DevName);
    g.SetCellObject(0, rows - 1, i);
  }
  g.SetTopRow(0);
  g.Invalidate();
}

int TMainForm::DrvRowDevice(int row) const {
  const int index = static_cast<int>(ts6SgDrvList.Cell(0, row).Object);
  return index >= 1 && index <= FDrvList.Count() ? index : 0;
}

bool TMainForm::DrvRowLines(int row, TDrvRowLines& lines) const {
  const int index = DrvRowDevice(row);
  if (index == 0) return false;
  const TDrvRec& d = FDrvList[index];
  lines.Name = d.DevName;
  lines.Category = lang::Msg(L"strrsCategory") + L" " + d.ClassName;
  lines.Versions[0] = lang::Msg(L"strrsInstalledVersion") + L" ";
  lines.Versions[1] = d.FriendlyDriverDate.empty() ? lang::Msg(L"strrsUnknown")
                                                   : d.DriverVersion + L" (" + d.FriendlyDriverDate + L")";
  lines.Versions[2] = L" " + lang::Msg(L"strrsUpdateToVersion") + L" ";
  lines.Versions[3] =
      d.nDriverVersion + L" (" + (d.FriendlynDriverDate.empty() ? d.nDriverDate : d.FriendlynDriverDate) + L")";
  return true;
}

void TMainForm::DrawDrvCell(HDC dc, int col, int row, const RECT& r) {
  if (!FRowBackDrv.Empty()) FRowBackDrv.Draw(dc, r.left, r.top, r.right - r.left, FRowBackDrv.Height());
  const int index = DrvRowDevice(row);
  if (index == 0) return;
  SetBkMode(dc, TRANSPARENT);
  if (col == 0) {
    DrawClassIcon(dc, FDrvList[index].ClassGUID, "l", r.left + 14, r.top + 11);
  } else if (col == 1) {
    TDrvRowLines lines;
    DrvRowLines(row, lines);
    const int bar = ts6SgDrvList.VScrollVisible() ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    const int room = (r.right - r.left) - bar;
    // Each font outlives its guard: Windows refuses to delete a font a DC still holds.
    {
      TGdiObject big = Font(10);
      TSelectObject select(dc, big.Get());
      // A long name is cut with "..." so it never runs under the button column.
      std::wstring name = lines.Name;
      if (room < TextWidth(dc, name) + 20) {
        while (!name.empty() && room < TextWidth(dc, name + L"...") + 20) name.pop_back();
        name += L"...";
      }
      Piece(dc, r.left + 11, r.top + 7, name, kNameColor);
    }
    {
      TGdiObject small = Font(8);
      TSelectObject select(dc, small.Get());
      Piece(dc, r.left + 11, r.top + 23, lines.Category, RGB(0, 0, 0));
    }
    // Longer captions (Japanese, Russian) take a smaller face rather than run under the button:
    // the size is chosen first, each trial face released once the DC has let go of it.
    int points = 8;
    for (; points > 6; --points) {
      TGdiObject trial = Font(points);
      TSelectObject select(dc, trial.Get());
      int width = 0;
      for (const std::wstring& piece : lines.Versions) width += TextWidth(dc, piece);
      if (width <= room - 14) break;
    }
    TGdiObject face = Font(points);
    TSelectObject select(dc, face.Get());
    const COLORREF colors[4] = {RGB(0, 0, 0), kInstalledColor, RGB(0, 0, 0), kOfferedColor};
    int x = r.left + 11;
    for (int i = 0; i < 4; ++i) x = Piece(dc, x, r.top + 37, lines.Versions[i], colors[i]);
  } else if (col == 2) {
    const intptr_t hover = ts6SgDrvList.Cell(2, row).Object;
    {
      // "Don't offer again" under the button; underlined while the mouse is on it.
      TFontSpec f;
      f.Points = 7;
      f.Underline = hover == kOverHideLink;
      TGdiObject font = CreateUiFont(f);
      TSelectObject select(dc, font.Get());
      Piece(dc, r.left + 2, r.top + 44, lang::Msg(L"strrsHideUpdate"), Rgb(0x4A6A8A));
    }
    const TPicture& button = hover == kOverUpdateButton ? FRowBtnA : FRowBtnNa;
    button.Draw(dc, r.left, r.top + 18);
    const int pw = button.Empty() ? 150 : button.Width();
    std::wstring caption = lang::Msg(L"strrsInstallUpdateDriver");
    for (int points = 8; points > 4; --points) {
      TGdiObject f = Font(points);
      TSelectObject select(dc, f.Get());
      int w = TextWidth(dc, caption);
      if (w > pw - 6 && points > 5) continue;
      // Some scripts sit higher in the interface font (Cyrillic by one pixel): each language
      // says how far its caption goes down.
      const int offset = lang::Number(L"TMainForm", L"ts6SgDrvList.CaptionTop", 0);
      int x = r.left - 3 + static_cast<int>(pw / 2.0 - w / 2.0 + 0.5);
      Piece(dc, x, r.top + 23 + offset, caption, RGB(255, 255, 255));
      break;
    }
  }
}

bool TMainForm::OverRowButton(int x, int y, int& row) const {
  int col = -1;
  if (!ts6SgDrvList.MouseToCell(x, y, col, row) || col != 2) return false;
  RECT r = ts6SgDrvList.CellRect(col, row);
  return y >= r.top + 20 && y <= r.top + 40 && x >= r.left + 1 && x <= r.right - 1;
}

bool TMainForm::OverHideLink(int x, int y, int& row) const {
  int col = -1;
  if (!ts6SgDrvList.MouseToCell(x, y, col, row) || col != 2) return false;
  RECT r = ts6SgDrvList.CellRect(col, row);
  return y >= r.top + 44 && y <= r.top + 57 && x >= r.left + 1 && x <= r.right - 1;
}

void TMainForm::HideOffer(int index) {
  if (index < 1 || index > FDrvList.Count()) return;
  TDrvRec& d = FDrvList[index];
  // Written at once, like a marker: the command line and the next scan see it too.
  if (!THiddenOffers(FStore).Hide(d)) return;
  DebugLog(L"  TMainForm offer hidden for " + d.DeviceUID);
  RecountOffers();
  // Nothing left to offer: the overview says so with its status picture.
  CurrPg = 1;
  CurrSubPg = FSettings.odDrivers > 0 ? 3 : 1;
  SetActivePage(1, CurrSubPg, false);
}

void TMainForm::DrvGridMouseMove(int x, int y) {
  int col = -1, row = -1;
  if (!ts6SgDrvList.MouseToCell(x, y, col, row)) return;
  intptr_t over = 0;
  int hitRow = -1;
  if (col == 2 && OverRowButton(x, y, hitRow)) over = kOverUpdateButton;
  else if (col == 2 && OverHideLink(x, y, hitRow)) over = kOverHideLink;
  if (ts6SgDrvList.Cell(2, row).Object != over) {
    ts6SgDrvList.SetCellObject(2, row, over);
    ts6SgDrvList.InvalidateCell(2, row);
  }
}

void TMainForm::DrvGridMouseUp(int x, int y) {
  int row = -1;
  if (OverHideLink(x, y, row)) {
    HideOffer(DrvRowDevice(row));
    return;
  }
  if (!OverRowButton(x, y, row)) return;
  const int index = DrvRowDevice(row);
  if (index == 0) return;
  const TDrvRec& d = FDrvList[index];
  if (d.URL.empty()) return;
  DoInstallDriver(d.DeviceUID);
}

void TMainForm::DrvGridWheel(int delta) {
  TStringGrid& g = ts6SgDrvList;
  RECT client;
  GetClientRect(g.Hwnd(), &client);
  int col = -1, row = -1;
  if (delta < 0) {
    if (g.MouseToCell(1, client.bottom - 1, col, row)) g.SetRow(row + 1 < g.RowCount() ? row + 1 : g.RowCount() - 1);
  } else {
    if (g.MouseToCell(1, 1, col, row) && row > 0) g.SetRow(row - 1);
  }
}

}  // namespace zel::ui
