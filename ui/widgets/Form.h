#pragma once
// A top-level window of the program: borderless, drawn by itself, shown alone or modally.
#include <functional>

#include "ui/widgets/Layered.h"
#include "ui/widgets/Window.h"

namespace zel::ui {

// Modal results.
constexpr int kMrNone = 0;
constexpr int kMrOk = 1;
constexpr int kMrCancel = 2;
constexpr int kMrRetry = 4;

class TForm : public TWindow {
 public:
  // className names the window class (tests find forms by it); owner may be null.
  bool CreateForm(const wchar_t* className, HWND owner, int w, int h, const std::wstring& caption,
                  COLORREF color = RGB(255, 255, 255), bool toolWindow = false);
  void SetColor(COLORREF color);
  // A 1-pixel frame of that colour along the client edges; CLR_INVALID for none.
  void SetFrameColor(COLORREF color);
  // Centres the form over a window (null: the screen's work area).
  void CenterOn(HWND window);

  // Shows the form and runs a message loop until a modal result is set; the owner is
  // disabled meanwhile. Returns the result.
  int ShowModal();
  bool InModal() const { return FInModal; }
  void SetModalResult(int result) { FModalResult = result; }
  int ModalResult() const { return FModalResult; }
  // Closes the form: ends a modal loop with cancel, or hides the form.
  void Close();

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Paint(HDC dc, const RECT& client) override;
  // Keys of any window of the form reach the form first; true when handled.
  virtual bool KeyPreview(WPARAM key) { (void)key; return false; }
  // Runs before the form is shown (fit the layout, start a fade).
  virtual void BeforeShow() {}
  // Runs when the form is about to close; false refuses.
  virtual bool CanClose() { return true; }
  virtual void Closed() {}
  // Lets the subclasses draw over the colour and under the children.
  virtual void PaintBackground(HDC, const RECT&) {}

 private:
  COLORREF FColor = RGB(255, 255, 255);
  COLORREF FFrame = CLR_INVALID;
  int FModalResult = kMrNone;
  bool FInModal = false;
};

}  // namespace zel::ui
