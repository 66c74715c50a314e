#include "ui/forms/FormFrame.h"

#include "ui/widgets/Picture.h"

namespace zel::ui {

bool ConfirmYesNo(HWND owner, const std::wstring& text) {
  std::wstring caption;
  if (owner) {
    wchar_t title[256] = L"";
    GetWindowTextW(owner, title, 256);
    caption = title;
  }
  return MessageBoxW(owner, text.c_str(), caption.empty() ? L"Zelmarine" : caption.c_str(),
                     MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TFormHeader::Create(HWND form, int width) {
  ImBgTop.Create(form, 0, 0, width, kHeight, L"bg_window_header");
  ImBgTop.SetStretch(true);
  ImBgTop.SetDragsWindow(true);
  ImTopIco.Create(ImBgTop.Hwnd(), 15, 4, 32, 32, L"ico_info");
  // The icon is part of the header: pressing it drags too.
  ImTopIco.SetDragsWindow(true);
  Label9.Create(ImBgTop.Hwnd(), 57, 9, width - 57 - 40, 22, L"");
  Label9.SetColor(RGB(255, 255, 255));
  TFontSpec title;
  title.Pixels = 15;
  Label9.SetFont(title);
  Label9.ForwardMouseTo(&ImBgTop);
  ImBtnClose.Create(ImBgTop.Hwnd(), width - 28, 14, 14, 14, L"btn_close", L"");
  ImBtnClose.OnClick = [this] {
    if (OnClose) OnClose();
  };
}

void TCancelButton::Create(HWND parent, int x, int y) {
  BtnCancelIm.Create(parent, x, y, 105, 35, L"btn_100_30_blue", L"");
  TFontSpec font;
  font.Pixels = 15;
  BtnCancelIm.Caption().SetFont(font);
  BtnCancelIm.Caption().SetColor(RGB(255, 255, 255));
  BtnCancelIm.OnClick = [this] {
    if (FEnabled && OnClick) OnClick();
  };
  FGray.Create(parent, x, y, 105, 35, L"btn_100_30_gray");
  FGrayLb.Create(FGray.Hwnd(), 0, 0, 105, 35, L"");
  FGrayLb.SetFont(font);
  FGrayLb.SetColor(RGB(255, 255, 255));
  FGrayLb.SetAlign(TAlign::Center);
  FGray.Show(false);
}

void TCancelButton::SetCaption(const std::wstring& caption) {
  BtnCancelIm.SetCaption(caption);
  FGrayLb.SetText(caption);
  // The grey caption sits where the blue one does.
  RECT r = BtnCancelIm.Caption().Bounds();
  FGrayLb.SetBounds(0, r.top, 105, r.bottom - r.top);
}

void TCancelButton::SetEnabled(bool enabled) {
  FEnabled = enabled;
  EnableWindow(BtnCancelIm.Hwnd(), enabled ? TRUE : FALSE);
  BtnCancelIm.Reset();
  BtnCancelIm.Show(enabled);
  FGray.Show(!enabled);
}

std::wstring TCancelButton::PictureName() const {
  return FEnabled ? BtnCancelIm.PictureName() : L"btn_100_30_gray";
}

void SetUpGauge(TGauge& gauge) {
  gauge.SetTextFormat(L"%d%%");
  gauge.SetTextColor(RGB(255, 255, 255));
  gauge.SetBackTextColor(Rgb(0x555555));
  ReloadGaugeTextures(gauge);
}

void ReloadGaugeTextures(TGauge& gauge) {
  gauge.SetTextures(LoadGifResource(L"DOWNPROG_MAIN"), LoadGifResource(L"DOWNPROG_BG"));
}

}  // namespace zel::ui
