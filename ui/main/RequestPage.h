#pragma once
// The driver request page: five fields, all required, and the button that sends them.
#include <string>
#include <vector>

#include "ui/main/PageHost.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/Panel.h"
#include "ui/widgets/PictureBox.h"

namespace zel::ui {

class TRequestPage {
 public:
  void Build(TPanel& page);
  // Each time it is shown the page starts empty.
  void Show(bool init);
  void ApplyTexts();
  // The button's click: the request exchange (the window's).
  std::function<void()> OnSend;

  // What the user typed: the device group, maker, model, Windows, and the description's lines
  // as a memo holds them.
  std::wstring Group() const { return FGroup.Text(); }
  std::wstring Vendor() const { return FVendor.Text(); }
  std::wstring Model() const { return FModel.Text(); }
  std::wstring Windows() const { return FWindows.Text(); }
  std::vector<std::wstring> DescriptionLines() const;

 private:
  HWND Field(int i) const;

  TLabel FTitle;
  TLabel FLabelInfo;
  TLabel FCaptions[5];
  TComboBox FGroup, FWindows;
  TEdit FVendor, FModel, FDescription;
  TSkinButton FBtnSend;
};

}  // namespace zel::ui
