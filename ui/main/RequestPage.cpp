// Page 2 of the main window: asking the driver service for a driver the scan did not find.
#include "core/DebugLog.h"
#include "core/FileUtil.h"
#include "scan/AnswerMerge.h"
#include "service/PacketPipeline.h"
#include "service/RequestMessages.h"
#include "service/formats/RequestText.h"
#include "ui/dialogs/InfoForm.h"
#include "ui/dialogs/WaitForm.h"
#include "ui/lang/Lang.h"
#include "ui/main/MainForm.h"

namespace zel::ui {

namespace {

const wchar_t* const kWindowsVersions[] = {
    L"Windows XP 32-bit", L"Windows XP 64-bit", L"Windows Vista 32-bit", L"Windows Vista 64-bit",
    L"Windows 7 32-bit",  L"Windows 7 64-bit",  L"Windows 8 32-bit",     L"Windows 8 64-bit",
    L"Windows 10 32-bit", L"Windows 10 64-bit"};

}  // namespace

HWND TMainForm::RequestField(int i) const {
  const TFramedControl* fields[5] = {&ts7ComboBox1, &ts7Edit2, &ts7Edit3, &ts7ComboBox3, &ts7Memo1};
  return i >= 0 && i < 5 ? fields[i]->Control() : nullptr;
}

void TMainForm::BuildRequestPage(TPanel& page) {
  HWND p = page.Hwnd();
  ts7LabelInfo.Create(p, 30, 52, 690, 36, L"");
  ts7LabelInfo.SetWordWrap(true);
  const int tops[5] = {100, 132, 164, 196, 228};
  for (int i = 0; i < 5; ++i) {
    ts7Captions[i].Create(p, 20, tops[i] + 3, 190, 18, L"");
    ts7Captions[i].SetAlign(TAlign::Right);
  }
  ts7ComboBox1.Create(p, 227, tops[0], 295, 24, true);
  ts7Edit2.Create(p, 227, tops[1], 295, 24);
  ts7Edit3.Create(p, 227, tops[2], 295, 24);
  ts7ComboBox3.Create(p, 227, tops[3], 295, 24, true);
  ts7ComboBox3.SetItems(std::vector<std::wstring>(std::begin(kWindowsVersions), std::end(kWindowsVersions)));
  ts7Memo1.Create(p, 227, tops[4], 295, 97, L"", true);
  ts7BtnRequest.Create(p, 534, 415, 200, 30, L"btn_200_30_blue", L"");
  ts7BtnRequest.OnClick = [this] { ts7BtnRequestClick(); };
}

void TMainForm::ShowRequestPage(bool) {
  ts7BtnRequest.Reset();
  for (int i = 0; i < 5; ++i) SetWindowTextW(RequestField(i), L"");
}

}  // namespace zel::ui
