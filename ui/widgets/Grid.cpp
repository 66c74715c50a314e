#include "ui/widgets/Grid.h"

namespace zel::ui {

bool TStringGrid::Create(HWND parent, int x, int y, int w, int h, const std::wstring& name) {
  if (!CreateWnd(L"ZelGrid", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, parent, x, y, w, h, name)) return false;
  FFont = CreateUiFont(TFontSpec{});
  UpdateScrollBar();
  return true;
}

void TStringGrid::SetColCount(int count) {
  if (count < 0) count = 0;
  FColWidths.resize(static_cast<size_t>(count), 64);
  for (auto& row : FRows) row.resize(static_cast<size_t>(count));
  Invalidate();
}

void TStringGrid::SetColWidth(int col, int width) {
  if (col < 0 || col >= ColCount()) return;
  FColWidths[static_cast<size_t>(col)] = width;
  Invalidate();
}

int TStringGrid::ColWidth(int col) const {
  return col >= 0 && col < ColCount() ? FColWidths[static_cast<size_t>(col)] : 0;
}

void TStringGrid::SetRowCount(int count) {
  if (count < 0) count = 0;
  FRows.resize(static_cast<size_t>(count), std::vector<TGridCell>(FColWidths.size()));
  if (FRow >= count) FRow = count - 1;
  if (FTopRow > 0 && FTopRow >= count) FTopRow = count > 0 ? count - 1 : 0;
  UpdateScrollBar();
  Invalidate();
}

void TStringGrid::SetRowHeight(int height) {
  FRowHeight = height > 0 ? height : 1;
  UpdateScrollBar();
  Invalidate();
}

void TStringGrid::SetBackground(COLORREF color) {
  FBackground = color;
  Invalidate();
}

void TStringGrid::SetVScrollVisible(bool visible) {
  FVScroll = visible;
  if (Alive()) ShowScrollBar(Hwnd(), SB_VERT, visible);
  UpdateScrollBar();
}

const TGridCell& TStringGrid::Cell(int col, int row) const {
  static const TGridCell empty;
  if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount()) return empty;
  return FRows[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void TStringGrid::SetCellText(int col, int row, const std::wstring& text) {
  if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount()) return;
  FRows[static_cast<size_t>(row)][static_cast<size_t>(col)].Text = text;
  InvalidateCell(col, row);
}

void TStringGrid::SetCellObject(int col, int row, intptr_t object) {
  if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount()) return;
  auto& cell = FRows[static_cast<size_t>(row)][static_cast<size_t>(col)];
  if (cell.Object == object) return;
  cell.Object = object;
  InvalidateCell(col, row);
}

void TStringGrid::ClearRow(int row) {
  if (row < 0 || row >= RowCount()) return;
  for (auto& cell : FRows[static_cast<size_t>(row)]) cell = TGridCell{};
  Invalidate();
}

int TStringGrid::VisibleRowCount() const {
  if (!Alive()) return 0;
  RECT client;
  GetClientRect(Hwnd(), &client);
  return client.bottom / FRowHeight;
}

void TStringGrid::SetRow(int row) {
  if (row < -1 || row >= RowCount()) return;
  FRow = row;
  if (row >= 0) {
    const int visible = VisibleRowCount() > 0 ? VisibleRowCount() : 1;
    if (row < FTopRow)
      SetTopRow(row);
    else if (row >= FTopRow + visible)
      SetTopRow(row - visible + 1);
  }
  Invalidate();
}

void TStringGrid::SetTopRow(int row) {
  const int visible = VisibleRowCount();
  int maxTop = RowCount() - (visible > 0 ? visible : 1);
  if (maxTop < 0) maxTop = 0;
  if (row > maxTop) row = maxTop;
  if (row < 0) row = 0;
  if (row == FTopRow) return;
  FTopRow = row;
  UpdateScrollBar();
  Invalidate();
  if (OnTopRowChanged) OnTopRowChanged();
}

RECT TStringGrid::CellRect(int col, int row) const {
  RECT r{0, 0, 0, 0};
  if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount()) return r;
  for (int c = 0; c < col; ++c) r.left += FColWidths[static_cast<size_t>(c)];
  r.right = r.left + FColWidths[static_cast<size_t>(col)];
  r.top = (row - FTopRow) * FRowHeight;
  r.bottom = r.top + FRowHeight;
  return r;
}

bool TStringGrid::MouseToCell(int x, int y, int& col, int& row) const {
  col = row = -1;
  if (x < 0 || y < 0) return false;
  const int r = FTopRow + y / FRowHeight;
  if (r >= RowCount()) return false;
  int left = 0;
  for (int c = 0; c < ColCount(); ++c) {
    const int right = left + FColWidths[static_cast<size_t>(c)];
    if (x < right) {
      col = c;
      row = r;
      return true;
    }
    left = right;
  }
  return false;
}

void TStringGrid::InvalidateCell(int col, int row) {
  if (!Alive()) return;
  RECT r = CellRect(col, row);
  InvalidateRect(Hwnd(), &r, FALSE);
}

void TStringGrid::UpdateScrollBar() {
  if (!Alive()) return;
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMin = 0;
  info.nMax = FVScroll && RowCount() > 0 ? RowCount() - 1 : 0;
  info.nPage = FVScroll ? static_cast<UINT>(VisibleRowCount() > 0 ? VisibleRowCount() : 1) : 0;
  info.nPos = FTopRow;
  SetScrollInfo(Hwnd(), SB_VERT, &info, TRUE);
  ShowScrollBar(Hwnd(), SB_VERT, FVScroll);
}

LRESULT TStringGrid::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_VSCROLL: {
      int top = FTopRow;
      switch (LOWORD(wParam)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= VisibleRowCount(); break;
        case SB_PAGEDOWN: top += VisibleRowCount(); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          SCROLLINFO info{};
          info.cbSize = sizeof(info);
          info.fMask = SIF_TRACKPOS;
          GetScrollInfo(Hwnd(), SB_VERT, &info);
          top = info.nTrackPos;
          break;
        }
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = RowCount(); break;
      }
      SetTopRow(top);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      const int delta = static_cast<short>(HIWORD(wParam));
      if (OnMouseWheel)
        OnMouseWheel(delta);
      else
        SetTopRow(FTopRow - delta / WHEEL_DELTA);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      SetFocus(Hwnd());
      int col, row;
      if (MouseToCell(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), col, row)) SetRow(row);
      break;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_KEYDOWN:
      if (wParam == VK_DOWN && FRow + 1 < RowCount()) SetRow(FRow + 1);
      if (wParam == VK_UP && FRow > 0) SetRow(FRow - 1);
      return 0;
    case WM_SIZE:
      UpdateScrollBar();
      break;
    case kGridGetRowCount:
      return RowCount();
    case kGridGetTopRow:
      return FTopRow;
    case kGridGetRowTextLength: {
      const int row = static_cast<int>(wParam);
      if (row < 0 || row >= RowCount()) return -1;
      return static_cast<LRESULT>(RowText(row).size());
    }
    case kGridGetRowText: {
      const int row = static_cast<int>(wParam);
      auto* buffer = reinterpret_cast<wchar_t*>(lParam);
      if (row < 0 || row >= RowCount() || !buffer) return -1;
      const std::wstring text = RowText(row);
      text.copy(buffer, text.size());
      buffer[text.size()] = L'\0';
      return static_cast<LRESULT>(text.size());
    }
    case kGridGetCellRect: {
      const int col = LOWORD(wParam), row = HIWORD(wParam);
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect || col >= ColCount() || row >= RowCount()) return FALSE;
      *rect = CellRect(col, row);
      return TRUE;
    }
  }
  return TWindow::HandleMessage(msg, wParam, lParam);
}

void TStringGrid::Paint(HDC dc, const RECT& client) {
  TGdiObject background(CreateSolidBrush(FBackground));
  FillRect(dc, &client, background.Brush());
  TSelectObject font(dc, FFont.Get());
  SetBkMode(dc, TRANSPARENT);
  for (int row = FTopRow; row < RowCount() && (row - FTopRow) * FRowHeight < client.bottom; ++row) {
    for (int col = 0; col < ColCount(); ++col) {
      RECT r = CellRect(col, row);
      if (r.left >= client.right) break;
      const int saved = SaveDC(dc);
      IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
      if (OnDrawCell) {
        OnDrawCell(dc, col, row, r, row == FRow);
      } else {
        RECT text = r;
        text.left += 4;
        const std::wstring& s = Cell(col, row).Text;
        DrawTextW(dc, s.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
      }
      RestoreDC(dc, saved);
    }
  }
}

std::wstring TStringGrid::RowText(int row) const {
  if (OnRowText) return OnRowText(row);
  std::wstring text;
  for (int col = 0; col < ColCount(); ++col) {
    if (col > 0) text += L'\t';
    text += Cell(col, row).Text;
  }
  return text;
}

void TStringGrid::MouseMove(int x, int y) {
  if (OnMouseMove) OnMouseMove(x, y);
}

void TStringGrid::MouseUp(int x, int y, UINT button) {
  if (OnMouseUp) OnMouseUp(x, y, button);
}

}  // namespace zel::ui
