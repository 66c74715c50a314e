#include "ui/widgets/Tree.h"

#include <windowsx.h>

namespace zel::ui {

namespace {
const wchar_t kOwnerProp[] = L"ZelTreeOwner";
}

TTreeView::~TTreeView() {
  // The control may outlive this object by a moment (destroyed with its parent): it must not
  // call back into a gone owner.
  if (Control() && IsWindow(Control())) {
    RemovePropW(Control(), kOwnerProp);
    if (FOldProc) SetWindowLongPtrW(Control(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FOldProc));
  }
}

bool TTreeView::Create(HWND parent, int x, int y, int w, int h) {
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_TREEVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  const DWORD style = TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_NOTOOLTIPS;
  if (!CreateFramed(L"ZelTree", WC_TREEVIEWW, style, parent, x, y, w, h, h - 4, L"")) return false;
  SetWindowLongPtrW(Control(), GWL_STYLE, GetWindowLongPtrW(Control(), GWL_STYLE) & ~WS_TABSTOP);
  SetPropW(Control(), kOwnerProp, this);
  FOldProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(Control(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TTreeView::TreeProc)));
  return true;
}

void TTreeView::SetImageList(HIMAGELIST list) { TreeView_SetImageList(Control(), list, TVSIL_NORMAL); }

void TTreeView::SetItemHeight(int pixels) { TreeView_SetItemHeight(Control(), pixels); }

void TTreeView::Clear() {
  FHot = nullptr;
  TreeView_DeleteAllItems(Control());
}

HTREEITEM TTreeView::Add(HTREEITEM parent, const std::wstring& text, int image, LPARAM data) {
  TVINSERTSTRUCTW ins{};
  ins.hParent = parent;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  ins.item.pszText = const_cast<wchar_t*>(text.c_str());
  ins.item.iImage = image;
  ins.item.iSelectedImage = image;
  ins.item.lParam = data;
  return reinterpret_cast<HTREEITEM>(SendMessageW(Control(), TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}

void TTreeView::ExpandAll() {
  // Depth first; every item with children is opened.
  HTREEITEM item = TreeView_GetRoot(Control());
  while (item) {
    TreeView_Expand(Control(), item, TVE_EXPAND);
    HTREEITEM next = TreeView_GetChild(Control(), item);
    if (!next) next = TreeView_GetNextSibling(Control(), item);
    while (!next && item) {
      item = TreeView_GetParent(Control(), item);
      if (item) next = TreeView_GetNextSibling(Control(), item);
    }
    item = next;
  }
}

int TTreeView::Count() const { return static_cast<int>(TreeView_GetCount(Control())); }

void TTreeView::BeginUpdate() { SendMessageW(Control(), WM_SETREDRAW, FALSE, 0); }

void TTreeView::EndUpdate() {
  SendMessageW(Control(), WM_SETREDRAW, TRUE, 0);
  InvalidateRect(Control(), nullptr, TRUE);
}

LRESULT CALLBACK TTreeView::TreeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<TTreeView*>(GetPropW(hwnd, kOwnerProp));
  if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return self->TreeMessage(msg, wParam, lParam);
}

LRESULT TTreeView::TreeMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND tree = Control();
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_LBUTTONUP: {
      // The control's own handling would select and focus the item: only a press on a plus or
      // minus button (or a double click anywhere on an item) opens or closes its branch.
      TVHITTESTINFO hit{};
      hit.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      HTREEITEM item = TreeView_HitTest(tree, &hit);
      if (item && ((msg == WM_LBUTTONDOWN && (hit.flags & TVHT_ONITEMBUTTON)) || msg == WM_LBUTTONDBLCLK))
        TreeView_Expand(tree, item, TVE_TOGGLE);
      return 0;
    }
    case WM_SETFOCUS:
      return 0;
    case WM_MOUSEMOVE: {
      TVHITTESTINFO hit{};
      hit.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      HTREEITEM item = TreeView_HitTest(tree, &hit);
      if (item && item != FHot) {
        FHot = item;
        TVITEMW tv{};
        tv.mask = TVIF_PARAM;
        tv.hItem = item;
        TreeView_GetItem(tree, &tv);
        if (OnHotChange) OnHotChange(tv.lParam);
      }
      break;
    }
    case WM_NCDESTROY: {
      WNDPROC old = FOldProc;
      RemovePropW(tree, kOwnerProp);
      SetWindowLongPtrW(tree, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
      FOldProc = nullptr;
      return CallWindowProcW(old, tree, msg, wParam, lParam);
    }
  }
  return CallWindowProcW(FOldProc, tree, msg, wParam, lParam);
}

}  // namespace zel::ui
