#pragma once
// The splash window shown while the devices are counted at start: a rounded 315 x 170 window
// with a status line and, once known, the number of devices found.
#include "ui/widgets/Form.h"
#include "ui/widgets/PictureBox.h"

namespace zel::ui {

class TSplashForm : public TForm {
 public:
  TSplashForm();
  void ShowCount(int devices);
  TLabel& Status() { return FStatus; }

 private:
  TPictureBox FBack;
  TLabel FStatus;
  TLabel FCount;
};

}  // namespace zel::ui
