#pragma once
// What the install and backup windows share: the header (picture, icon, title, close image) that
// drags the window, the gauge with its two textures, the image button that cancels, and the
// yes/no question.
#include <functional>
#include <string>

#include "ui/widgets/Gauge.h"
#include "ui/widgets/PictureBox.h"

namespace zel::ui {

// A yes/no question over the owner; true for yes.
using TConfirmFn = std::function<bool(HWND owner, const std::wstring& text)>;
// The system's question box with Yes and No (its buttons speak the system's language).
bool ConfirmYesNo(HWND owner, const std::wstring& text);

class TFormHeader {
 public:
  static constexpr int kHeight = 40;
  void Create(HWND form, int width);
  TLabel& Title() { return Label9; }
  TPictureBox& Picture() { return ImBgTop; }
  TSkinButton& CloseImage() { return ImBtnClose; }
  // A label of the window that drags it as the header does.
  void DragsWith(TLabel& label) { label.ForwardMouseTo(&ImBgTop); }

  std::function<void()> OnClose;

 private:
  TPictureBox ImBgTop, ImTopIco;
  TSkinButton ImBtnClose;
  TLabel Label9;
};

// The cancel or stop button: the blue image button while it may be used, the grey picture with
// the same caption while it may not. Disabled, its window is disabled too and a click does
// nothing.
class TCancelButton {
 public:
  void Create(HWND parent, int x, int y);
  void SetCaption(const std::wstring& caption);
  void SetEnabled(bool enabled);
  bool Enabled() const { return FEnabled; }
  HWND Hwnd() const { return BtnCancelIm.Hwnd(); }
  std::wstring PictureName() const;

  std::function<void()> OnClick;

 private:
  TSkinButton BtnCancelIm;
  TPictureBox FGray;
  TLabel FGrayLb;
  bool FEnabled = true;
};

// The gauge of both windows: 470 by 20, white bold percentage, the two textures.
void SetUpGauge(TGauge& gauge);
void ReloadGaugeTextures(TGauge& gauge);

}  // namespace zel::ui
