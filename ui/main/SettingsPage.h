#pragma once
// The settings page: three switches, the proxy fields, the hidden updates.
#include <string>
#include <vector>

#include "core/win/Gdi.h"
#include "ui/main/PageHost.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/Panel.h"
#include "ui/widgets/PictureBox.h"

namespace zel::ui {

// A 13 x 13 picture check box: "CHECKBOX_" + state + "_NA" (normal), "_A" (mouse over) or
// "_DN" (pressed); a click flips the state. Answers BM_GETCHECK as any check box does.
class TPicCheckBox : public TPictureBox {
 public:
  int State() const { return FState; }
  void SetState(int state);

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseDown(int x, int y, UINT button) override;
  void MouseUp(int x, int y, UINT button) override;
  void Click() override;

 private:
  void ShowState(const wchar_t* suffix);
  int FState = 0;
};

class TSettingsPage {
 public:
  explicit TSettingsPage(TPageHost& host) : FHost(host) {}
  void Build(TPanel& page);
  // init: the fields and switches are read from the settings again.
  void Show(bool init);
  void ApplyTexts();

 private:
  void OKClick();
  void FillHiddenList();
  void ShowAgainClick();

  TPageHost& FHost;
  TLabel FTitle;
  TPicCheckBox FCheckBoxes[3];
  TLabel FLabels[7];  // the three switches, then host, port, login, password
  TEdit FProxyEdits[4];
  TSkinButton FBtnOK, FBtnCancel;
  TLabel FLabelHidden;
  HWND FHiddenList = nullptr;
  TGdiObject FHiddenFont;
  TSkinButton FBtnShowAgain;
  std::vector<std::wstring> FHiddenUIDs;  // DeviceUID per row of the hidden list
};

}  // namespace zel::ui
