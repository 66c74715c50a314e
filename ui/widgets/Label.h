#pragma once
// Labels and link labels: text drawn by the widget over its parent's background.
#include <functional>

#include "ui/widgets/Window.h"

namespace zel::ui {

enum class TAlign { Left, Center, Right };

class TLabel : public TWindow {
 public:
  // A child label; the window text is the label's text.
  bool Create(HWND parent, int x, int y, int w, int h, const std::wstring& text);

  void SetFont(const TFontSpec& spec);
  void SetColor(COLORREF color);
  COLORREF Color() const { return FColor; }
  void SetAlign(TAlign align);
  void SetWordWrap(bool wrap);
  // Rich text is not needed here: plain text, wrapped at word boundaries when asked.
  // The size the text needs at the current width (word wrap) or on one line.
  SIZE MeasureText() const;
  // Width (single line) or height (word wrap) fitted to the text.
  void AutoSize();
  // A link: hand cursor and underlined font.
  void SetLink(bool link);
  // Mouse messages go to that window instead (a caption on a picture button is part of it).
  void ForwardMouseTo(TWindow* target) { FForward = target; }

  std::function<void()> OnClick;
  std::function<void(int x, int y, UINT button)> OnMouseUp;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Paint(HDC dc, const RECT& client) override;
  bool Transparent() const override { return true; }
  HCURSOR Cursor() const override;
  void Click() override;
  void FaceChanged() override { SetFont(FFontSpec); }
  void MouseUp(int x, int y, UINT button) override;

 private:
  UINT DrawFlags() const;
  TFontSpec FFontSpec;
  TGdiObject FFont;
  COLORREF FColor = RGB(0, 0, 0);
  TAlign FAlign = TAlign::Left;
  bool FWordWrap = false;
  bool FLink = false;
  TWindow* FForward = nullptr;
};

// Opens an address in the default browser.
void OpenUrl(const std::wstring& url);

}  // namespace zel::ui
