#pragma once
// Check boxes, edits and the combo box with a border colour.
#include <functional>
#include <vector>

#include "ui/widgets/Window.h"

namespace zel::ui {

// A check box drawn by the widget: a box and its text. Answers BM_GETCHECK, BM_SETCHECK and
// BM_CLICK like the system's, and Space when it has the focus.
class TCheckBox : public TWindow {
 public:
  bool Create(HWND parent, int x, int y, int w, int h, const std::wstring& text);
  bool Checked() const { return FChecked; }
  // Changing the state by the program does not run OnChange.
  void SetChecked(bool checked);
  void SetColor(COLORREF color);
  void SetFont(const TFontSpec& spec);

  std::function<void(bool checked)> OnChange;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Paint(HDC dc, const RECT& client) override;
  bool Transparent() const override { return true; }
  void Click() override;
  void FaceChanged() override { SetFont(FSpec); }

 private:
  bool FChecked = false;
  COLORREF FColor = RGB(0, 0, 0);
  TGdiObject FFont;
  TFontSpec FSpec;
};

// A frame of one colour around a system control (edit or drop-down list) that fills it.
// The face typed text is shown in (edit fields and their lists): empty for the interface font.
// Scripts the interface font lacks (Japanese, Korean, Chinese) get a face of their own, as
// Windows' own dialogs do; a change re-applies the font of every live field.
void SetInputFontName(const std::wstring& name);
const std::wstring& InputFontName();

class TFramedControl : public TWindow {
 public:
  ~TFramedControl() override;
  void SetBorderColor(COLORREF color);
  COLORREF BorderColor() const { return FBorder; }
  HWND Control() const { return FControl; }
  void SetText(const std::wstring& text) override;
  std::wstring Text() const override;
  void SetFont(const TFontSpec& spec);

 protected:
  bool CreateFramed(const wchar_t* frameClass, const wchar_t* controlClass, DWORD controlStyle, HWND parent,
                    int x, int y, int w, int h, int controlHeight, const std::wstring& text);
  void Paint(HDC dc, const RECT& client) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  virtual void Command(WORD code) { (void)code; }
  void FaceChanged() override { SetFont(FSpec); }

 private:
  HWND FControl = nullptr;
  COLORREF FBorder = RGB(0xA0, 0xA0, 0xA0);
  TGdiObject FFont;
  TFontSpec FSpec;
  friend void SetInputFontName(const std::wstring& name);
};

class TEdit : public TFramedControl {
 public:
  bool Create(HWND parent, int x, int y, int w, int h, const std::wstring& text = L"", bool multiLine = false);
  std::function<void()> OnChange;

 protected:
  void Command(WORD code) override;
};

class TComboBox : public TFramedControl {
 public:
  // editable: the box also takes typed text (Text() is what it shows).
  bool Create(HWND parent, int x, int y, int w, int h, bool editable = false);
  void SetItems(const std::vector<std::wstring>& items);
  int ItemIndex() const;
  void SetItemIndex(int index);
  std::function<void(int index)> OnChange;

 protected:
  void Command(WORD code) override;
};

}  // namespace zel::ui
