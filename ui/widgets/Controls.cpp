#include "ui/widgets/Controls.h"

#include <algorithm>
#include <vector>

namespace zel::ui {

bool TCheckBox::Create(HWND parent, int x, int y, int w, int h, const std::wstring& text) {
  if (!CreateWnd(L"ZelCheckBox", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, parent, x, y, w, h, text)) return false;
  SetFont(TFontSpec{});
  return true;
}

void TCheckBox::SetChecked(bool checked) {
  FChecked = checked;
  Invalidate();
}

void TCheckBox::SetColor(COLORREF color) {
  FColor = color;
  Invalidate();
}

void TCheckBox::SetFont(const TFontSpec& spec) {
  FSpec = spec;
  FFont = CreateUiFont(spec);
  Invalidate();
}

void TCheckBox::Click() {
  FChecked = !FChecked;
  Invalidate();
  if (OnChange) OnChange(FChecked);
}

LRESULT TCheckBox::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case BM_GETCHECK:
      return FChecked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
      SetChecked(wParam == BST_CHECKED);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_BUTTON;
    case WM_LBUTTONDOWN:
      SetFocus(Hwnd());
      break;
    case WM_KEYUP:
      if (wParam == VK_SPACE) Click();
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Invalidate();
      break;
  }
  return TWindow::HandleMessage(msg, wParam, lParam);
}

void TCheckBox::Paint(HDC dc, const RECT& client) {
  const int box = 13;
  const int top = (client.bottom - box) / 2;
  RECT r{0, top, box, top + box};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  TGdiObject frame(CreateSolidBrush(Rgb(0x7A7A7A)));
  FrameRect(dc, &r, frame.Brush());
  if (FChecked) {
    TGdiObject pen(CreatePen(PS_SOLID, 2, Rgb(0x069110)));
    TSelectObject select(dc, pen.Get());
    MoveToEx(dc, r.left + 3, top + 6, nullptr);
    LineTo(dc, r.left + 5, top + 9);
    LineTo(dc, r.left + 10, top + 3);
  }
  TSelectObject font(dc, FFont.Get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, FColor);
  RECT text{box + 6, 0, client.right, client.bottom};
  std::wstring caption = Text();
  DrawTextW(dc, caption.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (GetFocus() == Hwnd()) {
    RECT focus = text;
    DrawTextW(dc, caption.c_str(), -1, &focus, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_CALCRECT);
    focus.top = (client.bottom - (focus.bottom - focus.top)) / 2;
    focus.bottom = client.bottom - focus.top;
    DrawFocusRect(dc, &focus);
  }
}

namespace {

std::wstring& InputFace() {
  static std::wstring name;
  return name;
}

// Every field whose font follows the input face (main thread only).
std::vector<TFramedControl*>& LiveFields() {
  static std::vector<TFramedControl*> fields;
  return fields;
}

}  // namespace

const std::wstring& InputFontName() { return InputFace(); }

void SetInputFontName(const std::wstring& name) {
  if (name == InputFace()) return;
  InputFace() = name;
  for (TFramedControl* field : LiveFields()) field->SetFont(field->FSpec);
}

TFramedControl::~TFramedControl() {
  auto& fields = LiveFields();
  fields.erase(std::remove(fields.begin(), fields.end(), this), fields.end());
}

bool TFramedControl::CreateFramed(const wchar_t* frameClass, const wchar_t* controlClass, DWORD controlStyle,
                                  HWND parent, int x, int y, int w, int h, int controlHeight,
                                  const std::wstring& text) {
  if (!CreateWnd(frameClass, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, parent, x, y, w, h, L"")) return false;
  FControl = CreateWindowExW(0, controlClass, text.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | controlStyle, 2,
                             2, w - 4, controlHeight, Hwnd(), nullptr, GetModuleHandleW(nullptr), nullptr);
  SetFont(TFontSpec{});
  return FControl != nullptr;
}

void TFramedControl::SetBorderColor(COLORREF color) {
  FBorder = color;
  Invalidate();
}

void TFramedControl::SetText(const std::wstring& text) {
  if (FControl) SetWindowTextW(FControl, text.c_str());
}

std::wstring TFramedControl::Text() const {
  if (!FControl) return {};
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(FControl)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(FControl, &text[0], static_cast<int>(text.size()))));
  return text;
}

void TFramedControl::SetFont(const TFontSpec& spec) {
  FSpec = spec;
  auto& fields = LiveFields();
  if (std::find(fields.begin(), fields.end(), this) == fields.end()) fields.push_back(this);
  TFontSpec face = spec;
  if (face.Name.empty()) face.Name = InputFace();
  FFont = CreateUiFont(face);
  if (FControl) SendMessageW(FControl, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.Get()), TRUE);
}

void TFramedControl::Paint(HDC dc, const RECT& client) {
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  TGdiObject border(CreateSolidBrush(FBorder));
  FrameRect(dc, &client, border.Brush());
}

LRESULT TFramedControl::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      if (reinterpret_cast<HWND>(lParam) == FControl) Command(HIWORD(wParam));
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    case WM_SETFOCUS:
      if (FControl) SetFocus(FControl);
      return 0;
  }
  return TWindow::HandleMessage(msg, wParam, lParam);
}

bool TEdit::Create(HWND parent, int x, int y, int w, int h, const std::wstring& text, bool multiLine) {
  DWORD style = ES_AUTOHSCROLL | (multiLine ? ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL : 0);
  return CreateFramed(L"ZelEdit", L"EDIT", style, parent, x, y, w, h, h - 4, text);
}

void TEdit::Command(WORD code) {
  if (code == EN_CHANGE && OnChange) OnChange();
}

bool TComboBox::Create(HWND parent, int x, int y, int w, int h, bool editable) {
  // The list drops below the frame; the frame clips only the closed box.
  const DWORD kind = editable ? CBS_DROPDOWN | CBS_AUTOHSCROLL : CBS_DROPDOWNLIST;
  return CreateFramed(L"ZelCombo", L"COMBOBOX", kind | WS_VSCROLL, parent, x, y, w, h, 200, L"");
}

void TComboBox::SetItems(const std::vector<std::wstring>& items) {
  SendMessageW(Control(), CB_RESETCONTENT, 0, 0);
  for (const auto& item : items) SendMessageW(Control(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
}

int TComboBox::ItemIndex() const { return static_cast<int>(SendMessageW(Control(), CB_GETCURSEL, 0, 0)); }

void TComboBox::SetItemIndex(int index) { SendMessageW(Control(), CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

void TComboBox::Command(WORD code) {
  if (code == CBN_SELCHANGE && OnChange) OnChange(ItemIndex());
}

}  // namespace zel::ui
