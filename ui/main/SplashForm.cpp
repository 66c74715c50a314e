#include "ui/main/SplashForm.h"

#include "core/DebugLog.h"
#include "core/win/Gdi.h"
#include "ui/lang/Lang.h"

namespace zel::ui {

TSplashForm::TSplashForm() {
  DebugLog(L"Splash creating");
  CreateForm(L"TSplashForm", nullptr, 315, 170, L"Zelmarine", Rgb(0x1565C0), true);
  DebugLog(L"Setup windows region");
  SetWindowRegion(Hwnd(), TRegion(CreateRoundRectRgn(0, 0, 316, 171, 6, 6)), false);
  DebugLog(L"Setup antiailiasing");
  FBack.Create(Hwnd(), 0, 0, 315, 170, L"bg_splash");
  FStatus.Create(FBack.Hwnd(), 20, 120, 275, 18, lang::Text(L"TSplashForm", L"LabelStatus.Caption"));
  FStatus.SetColor(RGB(255, 255, 255));
  FStatus.SetAlign(TAlign::Center);
  FCount.Create(FBack.Hwnd(), 20, 140, 275, 18, L"");
  FCount.SetColor(RGB(255, 255, 255));
  FCount.SetAlign(TAlign::Center);
  CenterOn(nullptr);
}

void TSplashForm::ShowCount(int devices) {
  FCount.SetText(lang::Text(L"TMainForm", L"ts4LabelDevices.Caption") + L" " + std::to_wstring(devices));
  UpdateWindow(FCount.Hwnd());
}

}  // namespace zel::ui
