// The settings page: the switches, the proxy fields and the hidden updates. Reached only through
// the footer link; OK and Cancel lead back to the page shown before.
#include "core/DebugLog.h"
#include "scan/HiddenOffers.h"
#include "ui/lang/Lang.h"
#include "ui/main/ControlIds.h"
#include "ui/main/SettingsPage.h"

#include <algorithm>

namespace zel::ui {

void TPicCheckBox::SetState(int state) {
  FState = state == 1 ? 1 : 0;
  ShowState(L"_NA");
}

void TPicCheckBox::ShowState(const wchar_t* suffix) {
  LoadPicture(L"CHECKBOX_" + std::to_wstring(FState) + suffix);
}

LRESULT TPicCheckBox::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Read as any check box is.
  if (msg == BM_GETCHECK) return FState == 1 ? BST_CHECKED : BST_UNCHECKED;
  return TPictureBox::HandleMessage(msg, wParam, lParam);
}

void TPicCheckBox::MouseEnter() { ShowState(L"_A"); }
void TPicCheckBox::MouseLeave() { ShowState(L"_NA"); }
void TPicCheckBox::MouseDown(int, int, UINT) { ShowState(L"_DN"); }
void TPicCheckBox::MouseUp(int, int, UINT) { ShowState(L"_A"); }

void TPicCheckBox::Click() {
  FState = FState == 1 ? 0 : 1;
  ShowState(MouseInside() ? L"_A" : L"_NA");
}

namespace {
std::wstring T(const wchar_t* id) { return lang::Text(L"TMainForm", id); }
}  // namespace

void TSettingsPage::Build(TPanel& page) {
  HWND p = page.Hwnd();
  MakeTitle(FTitle, p, 30, 20, 690);
  ids::SetId(FTitle.Hwnd(), ids::kPageTitle + 3);
  for (int i = 0; i < 3; ++i) {
    FCheckBoxes[i].Create(p, 65, 66 + 40 * i, 13, 13);
    FLabels[i].Create(p, 87, 63 + 40 * i, 600, 18, L"");
    ids::SetId(FCheckBoxes[i].Hwnd(), ids::kSettingsCheck + i);
  }
  // Captions of host, port, login and password, each right-aligned against its field, with room
  // to the left for the longer languages.
  const struct {
    int LabelX, LabelW, FieldX, FieldW, Y;
  } fields[4] = {{10, 140, 156, 219, 184}, {380, 80, 464, 70, 184}, {10, 193, 207, 102, 224}, {314, 115, 432, 102, 224}};
  for (int i = 0; i < 4; ++i) {
    FLabels[3 + i].Create(p, fields[i].LabelX, fields[i].Y, fields[i].LabelW, 18, L"");
    FLabels[3 + i].SetAlign(TAlign::Right);
    FProxyEdits[i].Create(p, fields[i].FieldX, fields[i].Y - 2, fields[i].FieldW, 21);
    TFontSpec f;
    f.Pixels = 13;
    FProxyEdits[i].SetFont(f);
    ids::SetId(FProxyEdits[i].Control(), ids::kProxyField + i);
  }
  // The password is never shown in clear.
  SendMessageW(FProxyEdits[3].Control(), EM_SETPASSWORDCHAR, L'*', 0);

  FLabelHidden.Create(p, 65, 268, 600, 18, L"");
  TFontSpec bold;
  bold.Bold = true;
  FLabelHidden.SetFont(bold);
  FHiddenList = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 65, 290, 520,
                                110, p, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ids::kHiddenList)),
                                GetModuleHandleW(nullptr), nullptr);
  FHiddenFont = CreateUiFont(TFontSpec{});
  SendMessageW(FHiddenList, WM_SETFONT, reinterpret_cast<WPARAM>(FHiddenFont.Get()), TRUE);
  FBtnShowAgain.Create(p, 595, 290, 100, 30, L"btn_100_30_blue", L"");
  FBtnShowAgain.OnClick = [this] { ShowAgainClick(); };

  FBtnCancel.Create(p, 524, 415, 100, 30, L"btn_100_30_blue", L"");
  FBtnOK.Create(p, 634, 415, 100, 30, L"btn_100_30_blue", L"");
  FBtnOK.OnClick = [this] { OKClick(); };
  FBtnCancel.OnClick = [this] { FHost.LeaveSettings(); };
  ids::SetId(FBtnOK.Hwnd(), ids::kSettingsOK);
  ids::SetId(FBtnCancel.Hwnd(), ids::kSettingsCancel);
  ids::SetId(FBtnShowAgain.Hwnd(), ids::kShowAgain);
}

void TSettingsPage::Show(bool init) {
  FBtnOK.Reset();
  FBtnCancel.Reset();
  FBtnShowAgain.Reset();
  FillHiddenList();
  if (!init) return;
  const TSettings& s = FHost.Settings();
  const std::wstring* values[4] = {&s.ProxyHost, &s.ProxyPort, &s.ProxyLogin, &s.ProxyPassw};
  for (int i = 0; i < 4; ++i) FProxyEdits[i].SetText(*values[i]);
  FCheckBoxes[0].SetState(s.AutoRun ? 1 : 0);
  FCheckBoxes[1].SetState(s.CloseToTray ? 1 : 0);
  FCheckBoxes[2].SetState(s.UseProxy ? 1 : 0);
}

void TSettingsPage::ApplyTexts() {
  FTitle.SetText(T(L"ts8LabelTitle.Caption"));
  FitTitle(FTitle);
  static const wchar_t* const kSettings[7] = {L"ts8Label2.Caption", L"ts8Label3.Caption", L"ts8Label4.Caption",
                                              L"ts8Label5.Caption", L"ts8Label6.Caption", L"ts8Label7.Caption",
                                              L"ts8Label8.Caption"};
  for (int i = 0; i < 7; ++i) FLabels[i].SetText(T(kSettings[i]));
  FBtnOK.SetCaption(T(L"ts8BtnOKLb.Caption"));
  FBtnCancel.SetCaption(T(L"ts8BtnCancelLb.Caption"));
  FLabelHidden.SetText(T(L"ts8LabelHidden.Caption"));
  FBtnShowAgain.SetCaption(T(L"ts8BtnShowAgainLb.Caption"));
  if (FHiddenList) FillHiddenList();
}

void TSettingsPage::OKClick() {
  TSettings& s = FHost.Settings();
  s.AutoRun = FCheckBoxes[0].State() == 1;
  s.CloseToTray = FCheckBoxes[1].State() == 1;
  s.UseProxy = FCheckBoxes[2].State() == 1;
  // As typed: the proxy reader decides what it can use.
  s.ProxyHost = FProxyEdits[0].Text();
  s.ProxyPort = FProxyEdits[1].Text();
  s.ProxyLogin = FProxyEdits[2].Text();
  s.ProxyPassw = FProxyEdits[3].Text();
  // Stored at once, so the Run entry follows the box now and a killed program loses nothing.
  DebugLog(L"  TMainForm Settings stored from the settings page");
  FHost.SaveSettings();
  FHost.LeaveSettings();
}

void TSettingsPage::FillHiddenList() {
  SendMessageW(FHiddenList, LB_RESETCONTENT, 0, 0);
  std::vector<THiddenOffer> offers = THiddenOffers(FHost.Store()).List();
  for (size_t i = 0; i < offers.size(); ++i) {
    const THiddenOffer& o = offers[i];
    std::wstring line = (o.DevName.empty() ? o.DeviceUID : o.DevName) + L"  -  " + o.Version;
    if (!o.Date.empty()) line += L" (" + o.Date + L")";
    int row = static_cast<int>(SendMessageW(FHiddenList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str())));
    if (row >= 0) FHiddenUIDs.resize(static_cast<size_t>(row) + 1), FHiddenUIDs[static_cast<size_t>(row)] = o.DeviceUID;
  }
  if (offers.empty()) {
    const std::wstring none = T(L"ts8LabelNoHidden.Caption");
    SendMessageW(FHiddenList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(none.c_str()));
    FHiddenUIDs.assign(1, L"");
  } else {
    FHiddenUIDs.resize(offers.size());
    SendMessageW(FHiddenList, LB_SETCURSEL, 0, 0);
  }
  EnableWindow(FHiddenList, !offers.empty());
  EnableWindow(FBtnShowAgain.Hwnd(), !offers.empty());
}

void TSettingsPage::ShowAgainClick() {
  int row = static_cast<int>(SendMessageW(FHiddenList, LB_GETCURSEL, 0, 0));
  if (row < 0 || row >= static_cast<int>(FHiddenUIDs.size()) || FHiddenUIDs[static_cast<size_t>(row)].empty()) return;
  const THiddenOffers hidden(FHost.Store());
  if (!hidden.Unhide(FHiddenUIDs[static_cast<size_t>(row)])) DebugLog(L"  TMainForm Hidden offer already gone");
  // The offer counts again in the results of this run (the lists are read only between workers).
  // (A list from the device count alone holds no offers: the stored count stays then.)
  if (!FHost.Busy()) {
    const TDrvList& list = FHost.Devices();
    if (std::any_of(list.begin(), list.end(), [](const TDrvRec& d) { return !d.nDriverDate.empty(); }))
      FHost.RecountOffers();
  }
  FillHiddenList();
  if (row < static_cast<int>(SendMessageW(FHiddenList, LB_GETCOUNT, 0, 0)))
    SendMessageW(FHiddenList, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

}  // namespace zel::ui
