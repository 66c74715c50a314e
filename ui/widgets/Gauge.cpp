#include "ui/widgets/Gauge.h"

#include <algorithm>
#include <utility>

namespace zel::ui {

std::wstring FormatGaugeText(const std::wstring& format, int percent) {
  std::wstring text;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == L'%' && i + 1 < format.size()) {
      if (format[i + 1] == L'd') {
        text += std::to_wstring(percent);
        ++i;
        continue;
      }
      if (format[i + 1] == L'%') {
        text += L'%';
        ++i;
        continue;
      }
    }
    text += format[i];
  }
  return text;
}

bool TGauge::Create(HWND parent, int x, int y, int w, int h) {
  if (!CreateWnd(L"ZelGauge", WS_CHILD | WS_VISIBLE, 0, parent, x, y, w, h, L"")) return false;
  FaceChanged();
  UpdateText();
  return true;
}

void TGauge::FaceChanged() {
  TFontSpec font;
  font.Bold = true;
  FFont = CreateUiFont(font);
  Invalidate();
}

void TGauge::SetTextures(TPicture fore, TPicture back) {
  FFore = std::move(fore);
  FBack = std::move(back);
  Invalidate();
}

void TGauge::SwapTextures() {
  std::swap(FFore, FBack);
  Invalidate();
}

void TGauge::SetRange(int minValue, int maxValue) {
  FMin = minValue;
  FMax = maxValue > minValue ? maxValue : minValue + 1;
  SetValue(FValue);
}

void TGauge::SetValue(int value) {
  FValue = value < FMin ? FMin : value > FMax ? FMax : value;
  UpdateText();
}

int TGauge::Percent() const {
  return static_cast<int>((static_cast<long long>(FValue - FMin) * 100) / (FMax - FMin));
}

void TGauge::SetTextFormat(const std::wstring& format) {
  FFormat = format;
  UpdateText();
}

void TGauge::SetTextColor(COLORREF color) {
  FTextColor = color;
  Invalidate();
}

void TGauge::SetBackTextColor(COLORREF color) {
  FBackTextColor = color;
  Invalidate();
}

void TGauge::UpdateText() {
  std::wstring text = FormatGaugeText(FFormat, Percent());
  if (text != Text()) SetText(text);
  Invalidate();
}

void TGauge::Paint(HDC dc, const RECT& client) {
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FBack.Draw(dc, 0, 0, client.right, client.bottom);
  const int done = static_cast<int>((static_cast<long long>(client.right) * (FValue - FMin)) / (FMax - FMin));
  if (done > 0) {
    // The fore texture is cut, not squeezed, so its pattern keeps its size as the gauge fills.
    TRegion clip(CreateRectRgn(0, 0, done, client.bottom));
    SelectClipRgn(dc, clip.Get());
    FFore.Draw(dc, 0, 0, client.right, client.bottom);
    SelectClipRgn(dc, nullptr);
  }
  std::wstring text = Text();
  if (!text.empty()) {
    TSelectObject font(dc, FFont.Get());
    SetBkMode(dc, TRANSPARENT);
    // Over the empty part the text may take its own colour: white on a pale back is unreadable.
    const bool twoColours = FBackTextColor != CLR_INVALID && FBackTextColor != FTextColor;
    for (int part = 0; part < (twoColours ? 2 : 1); ++part) {
      if (twoColours) {
        TRegion clip(part == 0 ? CreateRectRgn(0, 0, done, client.bottom)
                               : CreateRectRgn(std::max(done, 0), 0, client.right, client.bottom));
        SelectClipRgn(dc, clip.Get());
      }
      ::SetTextColor(dc, part == 0 ? FTextColor : FBackTextColor);
      RECT r = client;
      DrawTextW(dc, text.c_str(), -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    }
    if (twoColours) SelectClipRgn(dc, nullptr);
  }
}

}  // namespace zel::ui
