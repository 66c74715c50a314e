#pragma once
// The main window of this process as its user sees it: controls found by their ids from the
// top-level window (ui/main/ControlIds.h), pages by which panel is shown, the drawn grids read
// through the grid's messages (ui/widgets/Grid.h).
#include <windows.h>

#include <string>
#include <vector>

#include "devices/DrvRec.h"
#include "tests/support/WindowFind.h"
#include "ui/main/ControlIds.h"
#include "ui/widgets/Grid.h"

namespace zel::test {

namespace ids = ui::ids;

inline HWND Ctl(HWND main, int id) { return FindById(main, id); }
inline std::wstring TextOf(HWND main, int id) { return WindowText(FindById(main, id)); }
// The text of a control the user can see now; empty while it is hidden.
inline std::wstring ShownText(HWND main, int id) {
  HWND w = FindById(main, id);
  return w && IsWindowVisible(w) ? WindowText(w) : L"";
}
inline bool Checked(HWND main, int id) {
  return SendMessageW(FindById(main, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// 1 updates (overview, scanning, results), 2 request, 3 backup, 4 tools, 5 settings; 0 none.
inline int ShownPage(HWND main) {
  const int pages[5] = {ids::kUpdatesPage, ids::kRequestPage, ids::kBackupPage, ids::kToolsPage, ids::kSettingsPage};
  for (int i = 0; i < 5; ++i)
    if (StyleVisible(FindById(main, pages[i]))) return i + 1;
  return 0;
}
// The sub-page the first page holds (1 overview, 2 scanning, 3 results), also while another
// page is in front of it.
inline int ShownSubPage(HWND main) {
  const int pages[3] = {ids::kOverviewPage, ids::kScanningPage, ids::kResultsPage};
  for (int i = 0; i < 3; ++i)
    if (StyleVisible(FindById(main, pages[i]))) return i + 1;
  return 0;
}

inline int GridRows(HWND grid) { return static_cast<int>(SendMessageW(grid, ui::kGridGetRowCount, 0, 0)); }
inline int GridTopRow(HWND grid) { return static_cast<int>(SendMessageW(grid, ui::kGridGetTopRow, 0, 0)); }
inline RECT GridCellRect(HWND grid, int col, int row) {
  RECT r{};
  SendMessageW(grid, ui::kGridGetCellRect, MAKEWPARAM(col, row), reinterpret_cast<LPARAM>(&r));
  return r;
}
// A row's text line by line; empty for a row that does not exist.
inline std::vector<std::wstring> GridRowLines(HWND grid, int row) {
  const LRESULT length = SendMessageW(grid, ui::kGridGetRowTextLength, static_cast<WPARAM>(row), 0);
  if (length < 0) return {};
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  SendMessageW(grid, ui::kGridGetRowText, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&text[0]));
  text.resize(static_cast<size_t>(length));
  std::vector<std::wstring> lines(1);
  for (wchar_t c : text) {
    if (c == L'\n') lines.emplace_back();
    else lines.back() += c;
  }
  return lines;
}
// The first line: a results row's device name, a class row's class (and its count after a tab).
inline std::wstring GridRowName(HWND grid, int row) {
  std::vector<std::wstring> lines = GridRowLines(grid, row);
  return lines.empty() ? L"" : lines[0];
}

// The device a results row shows: the results list the offers not hidden, in the list's order.
inline const TDrvRec* OfferOfRow(const TDrvList& list, int row) {
  for (const TDrvRec& d : list)
    if (!d.nDriverDate.empty() && !d.Hidden && row-- == 0) return &d;
  return nullptr;
}

}  // namespace zel::test
