#pragma once
// A tree of text items with images over the common controls' tree view, for viewing only: no
// item is ever selected or focused (clicks only open and close branches), and the item under
// the mouse is reported as it changes.
#include <functional>

#include "ui/widgets/Controls.h"

// needs the Windows types declared first
#include <commctrl.h>

namespace zel::ui {

class TTreeView : public TFramedControl {
 public:
  ~TTreeView() override;
  bool Create(HWND parent, int x, int y, int w, int h);
  // Borrowed: the list must outlive its use by the tree (or be replaced first).
  void SetImageList(HIMAGELIST list);
  void SetItemHeight(int pixels);
  // Removes every item; the item under the mouse is forgotten.
  void Clear();
  // A new last child of parent (TVI_ROOT for a top item) carrying data.
  HTREEITEM Add(HTREEITEM parent, const std::wstring& text, int image, LPARAM data);
  void ExpandAll();
  int Count() const;
  // Stops and restarts repainting around a bulk change.
  void BeginUpdate();
  void EndUpdate();
  // Item data of the item the mouse moved onto.
  std::function<void(LPARAM data)> OnHotChange;

 private:
  static LRESULT CALLBACK TreeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT TreeMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  WNDPROC FOldProc = nullptr;
  HTREEITEM FHot = nullptr;
};

}  // namespace zel::ui
