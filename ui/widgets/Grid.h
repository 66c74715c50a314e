#pragma once
// A string grid drawn by the program: rows of equal height, columns of given widths, a text and
// a number per cell, an optional vertical scroll bar, row selection. The owner draws the cells
// through OnDrawCell and reads the mouse through the hit test.
#include <functional>
#include <vector>

#include "ui/widgets/Window.h"

namespace zel::ui {

// Messages that read a grid the way a test or an assistive tool does, since its rows are drawn
// and carry no child windows. The buffers are the caller's: within this process only.
//   kGridGetRowCount       returns the number of rows.
//   kGridGetTopRow         returns the first row in view.
//   kGridGetRowTextLength  wParam row: the length of that row's text (no terminating zero), or
//                          -1 when there is no such row.
//   kGridGetRowText        wParam row, lParam a wchar_t buffer of at least that length + 1:
//                          copies the text with its zero and returns its length, or -1.
//   kGridGetCellRect       wParam MAKEWPARAM(col, row), lParam a RECT in client coordinates:
//                          TRUE, or FALSE for a cell outside the grid.
// A row's text is what the row shows a reader, line by line ("\n" between lines): the owner's
// OnRowText, else the cells' texts with a tab between them.
constexpr UINT kGridGetRowCount = WM_USER + 0x300;
constexpr UINT kGridGetTopRow = WM_USER + 0x301;
constexpr UINT kGridGetRowTextLength = WM_USER + 0x302;
constexpr UINT kGridGetRowText = WM_USER + 0x303;
constexpr UINT kGridGetCellRect = WM_USER + 0x304;

struct TGridCell {
  std::wstring Text;
  intptr_t Object = 0;
};

class TStringGrid : public TWindow {
 public:
  bool Create(HWND parent, int x, int y, int w, int h, const std::wstring& name = L"");

  void SetColCount(int count);
  int ColCount() const { return static_cast<int>(FColWidths.size()); }
  void SetColWidth(int col, int width);
  int ColWidth(int col) const;
  // Rows beyond the new count are dropped; new rows are empty.
  void SetRowCount(int count);
  int RowCount() const { return static_cast<int>(FRows.size()); }
  void SetRowHeight(int height);
  int RowHeight() const { return FRowHeight; }
  void SetBackground(COLORREF color);
  void SetVScrollVisible(bool visible);
  bool VScrollVisible() const { return FVScroll; }

  // Cells outside the grid read as empty; writes to them are ignored.
  const TGridCell& Cell(int col, int row) const;
  void SetCellText(int col, int row, const std::wstring& text);
  void SetCellObject(int col, int row, intptr_t object);
  void ClearRow(int row);

  // Selection: -1 for none. Selecting a row scrolls it into view.
  int Row() const { return FRow; }
  void SetRow(int row);
  int TopRow() const { return FTopRow; }
  void SetTopRow(int row);
  int VisibleRowCount() const;

  // The cell under a client point; false (and -1, -1) outside every cell.
  bool MouseToCell(int x, int y, int& col, int& row) const;
  RECT CellRect(int col, int row) const;
  void InvalidateCell(int col, int row);

  // Draws one cell into dc; selected is set for the selected row. Without it the text is drawn.
  std::function<void(HDC dc, int col, int row, const RECT& rect, bool selected)> OnDrawCell;
  std::function<void(int x, int y)> OnMouseMove;
  std::function<void(int x, int y, UINT button)> OnMouseUp;
  // delta > 0: wheel up. Without a handler the wheel scrolls by rows.
  std::function<void(int delta)> OnMouseWheel;
  std::function<void()> OnTopRowChanged;
  // What a row shows a reader (kGridGetRowText); only asked for rows that exist.
  std::function<std::wstring(int row)> OnRowText;
  std::wstring RowText(int row) const;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Paint(HDC dc, const RECT& client) override;
  void MouseMove(int x, int y) override;
  void MouseUp(int x, int y, UINT button) override;

 private:
  void UpdateScrollBar();
  std::vector<int> FColWidths;
  std::vector<std::vector<TGridCell>> FRows;
  int FRowHeight = 24;
  int FRow = -1;
  int FTopRow = 0;
  bool FVScroll = false;
  COLORREF FBackground = RGB(255, 255, 255);
  void FaceChanged() override {
    FFont = CreateUiFont(TFontSpec{});
    Invalidate();
  }
  TGdiObject FFont;
};

}  // namespace zel::ui
