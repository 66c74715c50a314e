#pragma once
// The header every dialog of the program shares: a stretched header picture that drags the
// window, a 32 x 32 icon, a white title and a close button.
#include <functional>

#include "ui/widgets/PictureBox.h"

namespace zel::ui {

class TDialogHeader {
 public:
  static constexpr int kHeight = 40;
  bool Create(HWND form, int width);
  void SetIcon(const std::wstring& name) { FIcon.LoadPicture(name); }
  void SetTitle(const std::wstring& title) { FTitle.SetText(title); }
  std::wstring Title() const { return FTitle.Text(); }
  std::wstring IconName() const { return FIcon.Text(); }
  TSkinButton& CloseButton() { return FClose; }

 private:
  TPictureBox FPicture;
  TPictureBox FIcon;
  TLabel FTitle;
  TSkinButton FClose;
};

}  // namespace zel::ui
