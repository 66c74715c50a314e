// The class pictures both grids draw, and the results page's driver grid: filling, drawing, the
// per-row update button and "don't offer again" link (hover, click), the wheel, what a row reads
// as.
#include "core/DebugLog.h"
#include "ui/lang/Lang.h"
#include "ui/main/ResultsPage.h"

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

// Draws the class picture in two steps. It first uses the program's own picture, loaded once per
// resource name and cached. A load that comes back empty is cached too, so a missing resource is
// not looked up again. If there is no picture, it falls back to the icon handle of the matching
// class record.
bool TClassIcons::Draw(HDC dc, const TGUIDList& classes, const std::wstring& guid, const char* suffixCase, int x,
                       int y) {
  if (guid.empty()) return false;
  const std::wstring name = IconName(guid, suffixCase[0] == 'U' ? L"_ICO32" : L"_ico32");
  TEntry* entry = nullptr;
  for (auto& e : FCache)
    if (e.Name == name) entry = &e;
  if (!entry) {
    // The entry pointer is taken only after push_back, so a reallocation of the cache cannot leave
    // it dangling; it is used only within this call.
    FCache.push_back({name, LoadPngResource(name)});
    entry = &FCache.back();
  }
  if (!entry->Picture.Empty()) {
    entry->Picture.Draw(dc, x, y, 32, 32);
    return true;
  }
  // Class lists are 1-based, so an index below 1 means the GUID has no record.
  int idx = FindGUIDIndex(guid, classes);
  if (idx >= 1 && classes[idx].IconHandle) {
    DrawIconEx(dc, x, y, static_cast<HICON>(classes[idx].IconHandle), 32, 32, 0, nullptr, DI_NORMAL);
    return true;
  }
  return false;
}

// Only devices with an offered driver date that are not hidden get a row. Each row's column 0
// object keeps the 1-based device index, which RowDevice reads back.
void TResultsPage::Fill() {
  TStringGrid& g = FGrid;
  g.SetColCount(4);
  g.SetRowCount(0);
  // From a setting of 7 upward the vertical bar is shown, and its width comes out of column 1.
  const bool scroll = FHost.Settings().odDrivers >= 7;
  const int bar = scroll ? GetSystemMetrics(SM_CXVSCROLL) : 0;
  g.SetColWidth(0, 51);
  // Column 1 takes what the fixed columns leave: a 700-pixel grid with the bar at, say, 17 pixels
  // gives 700 - 216 - 17 = 467.
  g.SetColWidth(1, g.Width() - kDrvColFixed - bar);
  g.SetColWidth(2, 152);
  g.SetColWidth(3, 13);
  g.SetVScrollVisible(scroll);
  int rows = 0;
  for (int i = 1; i <= FHost.Devices().Count(); ++i) {
    const TDrvRec& d = FHost.Devices()[i];
    if (d.nDriverDate.empty() || d.Hidden) continue;
    g.SetRowCount(++rows);
    // Clearing also resets the column 2 hover state a row may carry over from an earlier fill.
    g.ClearRow(rows - 1);
    g.SetCellText(0, rows - 1, d.DevName);
    g.SetCellObject(0, rows - 1, i);
  }
  g.SetTopRow(0);
  g.Invalidate();
}

// Yields 0 for an object outside the current device list. Callers treat 0 as "no device".
int TResultsPage::RowDevice(int row) const {
  const int index = static_cast<int>(FGrid.Cell(0, row).Object);
  return index >= 1 && index <= FHost.Devices().Count() ? index : 0;
}

// The versions come in four pieces so DrawCell can colour the installed and offered parts apart.
bool TResultsPage::RowLines(int row, TRowLines& lines) const {
  const int index = RowDevice(row);
  if (index == 0) return false;
  const TDrvRec& d = FHost.Devices()[index];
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

// The row as plain lines, button and link captions included, as it reads on screen.
std::wstring TResultsPage::RowText(int row) const {
  TRowLines lines;
  if (!RowLines(row, lines)) return L"";
  return lines.Name + L"\n" + lines.Category + L"\n" + lines.Versions[0] + lines.Versions[1] + lines.Versions[2] +
         lines.Versions[3] + L"\n" + lang::Msg(L"strrsInstallUpdateDriver") + L"\n" + lang::Msg(L"strrsHideUpdate");
}

void TResultsPage::DrawCell(HDC dc, int col, int row, const RECT& r) {
  // The background is painted for every cell, even a row without a device.
  if (!FRowBack.Empty()) FRowBack.Draw(dc, r.left, r.top, r.right - r.left, FRowBack.Height());
  const int index = RowDevice(row);
  if (index == 0) return;
  SetBkMode(dc, TRANSPARENT);
  if (col == 0) {
    FIcons.Draw(dc, FHost.Classes(), FHost.Devices()[index].ClassGUID, "l", r.left + 14, r.top + 11);
  } else if (col == 1) {
    TRowLines lines;
    RowLines(row, lines);
    const int bar = FGrid.VScrollVisible() ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    const int room = (r.right - r.left) - bar;
    // Each font outlives its guard: Windows refuses to delete a font a DC still holds.
    {
      TGdiObject big = Font(10);
      TSelectObject select(dc, big.Get());
      // A long name is cut with "..." so it never runs under the button column.
      std::wstring name = lines.Name;
      // Example: room 300 and a name 310 wide. 300 < 330, so characters are dropped until the cut
      // name plus "..." and the 20-pixel margin fit.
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
    // Only sizes 8 and 7 are measured. If neither fits, the loop ends at 6 and that size is used
    // without a check.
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
    // Set by GridMouseMove: whether the mouse is on this row's button, its link, or neither.
    const intptr_t hover = FGrid.Cell(2, row).Object;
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
    // When the button picture is missing, 150 pixels stands in for its width when centring the
    // caption.
    const int pw = button.Empty() ? 150 : button.Width();
    std::wstring caption = lang::Msg(L"strrsInstallUpdateDriver");
    for (int points = 8; points > 4; --points) {
      TGdiObject f = Font(points);
      TSelectObject select(dc, f.Get());
      int w = TextWidth(dc, caption);
      // At 5 points the caption is drawn whatever its width, since the skip applies only above 5.
      if (w > pw - 6 && points > 5) continue;
      // Some scripts sit higher in the interface font (Cyrillic by one pixel): each language
      // says how far its caption goes down.
      const int offset = lang::Number(L"TMainForm", L"ts6SgDrvList.CaptionTop", 0);
      // Example: pw 150 and w 100 give 25 + 0.5, truncated to 25, so x = left + 22.
      int x = r.left - 3 + static_cast<int>(pw / 2.0 - w / 2.0 + 0.5);
      Piece(dc, x, r.top + 23 + offset, caption, RGB(255, 255, 255));
      break;
    }
  }
}

bool TResultsPage::OverRowButton(int x, int y, int& row) const {
  int col = -1;
  if (!FGrid.MouseToCell(x, y, col, row) || col != 2) return false;
  RECT r = FGrid.CellRect(col, row);
  // This band matches the button, which is drawn 18 pixels below the cell top.
  return y >= r.top + 20 && y <= r.top + 40 && x >= r.left + 1 && x <= r.right - 1;
}

bool TResultsPage::OverHideLink(int x, int y, int& row) const {
  int col = -1;
  if (!FGrid.MouseToCell(x, y, col, row) || col != 2) return false;
  RECT r = FGrid.CellRect(col, row);
  // This band matches the link text, which is drawn 44 pixels below the cell top.
  return y >= r.top + 44 && y <= r.top + 57 && x >= r.left + 1 && x <= r.right - 1;
}

void TResultsPage::GridMouseMove(int x, int y) {
  int col = -1, row = -1;
  if (!FGrid.MouseToCell(x, y, col, row)) return;
  intptr_t over = 0;
  int hitRow = -1;
  if (col == 2 && OverRowButton(x, y, hitRow)) over = kOverUpdateButton;
  else if (col == 2 && OverHideLink(x, y, hitRow)) over = kOverHideLink;
  // Only a change of state repaints the cell, so moving within one area causes no redraw.
  if (FGrid.Cell(2, row).Object != over) {
    FGrid.SetCellObject(2, row, over);
    FGrid.InvalidateCell(2, row);
  }
}

void TResultsPage::GridMouseUp(int x, int y) {
  int row = -1;
  // The link is tested first; its band lies below the button's, so the two never overlap.
  if (OverHideLink(x, y, row)) {
    FHost.HideOffer(RowDevice(row));
    return;
  }
  if (!OverRowButton(x, y, row)) return;
  const int index = RowDevice(row);
  if (index == 0) return;
  const TDrvRec& d = FHost.Devices()[index];
  // A device without a download address is not installed.
  if (d.URL.empty()) return;
  FHost.Install(d.DeviceUID);
}

void TResultsPage::GridWheel(int delta) {
  TStringGrid& g = FGrid;
  RECT client;
  GetClientRect(g.Hwnd(), &client);
  int col = -1, row = -1;
  // Scrolling down selects the row after the one under the bottom pixel, clamped to the last row.
  // Scrolling up selects the row before the top one, unless the top row is already row 0.
  if (delta < 0) {
    if (g.MouseToCell(1, client.bottom - 1, col, row)) g.SetRow(row + 1 < g.RowCount() ? row + 1 : g.RowCount() - 1);
  } else {
    if (g.MouseToCell(1, 1, col, row) && row > 0) g.SetRow(row - 1);
  }
}

}  // namespace zel::ui
