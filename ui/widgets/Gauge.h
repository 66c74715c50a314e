#pragma once
// A progress gauge drawn with two textures: the back texture over the whole gauge, the fore
// texture over the done part, and a text made from a format in the middle.
#include "ui/widgets/Picture.h"
#include "ui/widgets/Window.h"

namespace zel::ui {

// The gauge text for a percentage: "%d" becomes the number and "%%" a percent sign; every other
// character stays as written (the format is never handed to printf).
std::wstring FormatGaugeText(const std::wstring& format, int percent);

class TGauge : public TWindow {
 public:
  bool Create(HWND parent, int x, int y, int w, int h);
  void SetTextures(TPicture fore, TPicture back);
  // Swaps the two textures (the busy animation of a gauge that shows no progress).
  void SwapTextures();
  void SetRange(int minValue, int maxValue);
  void SetValue(int value);
  int Value() const { return FValue; }
  int Percent() const;
  // An empty format draws no text. The window's text is the text drawn.
  void SetTextFormat(const std::wstring& format);
  void SetTextColor(COLORREF color);
  // The text's colour over the part not yet done; CLR_INVALID (the default): the same colour.
  void SetBackTextColor(COLORREF color);

 protected:
  void Paint(HDC dc, const RECT& client) override;

 private:
  void UpdateText();
  TPicture FFore, FBack;
  int FMin = 0, FMax = 100, FValue = 0;
  std::wstring FFormat = L"%d%%";
  COLORREF FTextColor = RGB(0, 0, 0);
  COLORREF FBackTextColor = CLR_INVALID;
  void FaceChanged() override;
  TGdiObject FFont;
};

}  // namespace zel::ui
