// Page 5 of the main window: the switches, the proxy fields and the hidden updates. Reached only
// through the footer link; OK and Cancel lead back to the page shown before.
#include "core/DebugLog.h"
#include "scan/HiddenOffers.h"
#include "ui/lang/Lang.h"
#include "ui/main/MainForm.h"

#include <algorithm>

namespace zel::ui {

void TPicCheckBox::SetState(int state) {
  FState = state == 1 ? 1 : 0;
  ShowState(L"_NA");
}

void TPicCheckBox::ShowState(const wchar_t* suffix) {
  LoadPicture(L"CHECKBOX_" + std::to_wstring(FState) + suffix);
}

void TPicCheckBox::MouseEnter() { ShowState(L"_A"); }
void TPicCheckBox::MouseLeave() { ShowState(L"_NA"); }
void TPicCheckBox::MouseDown(int, int, UINT) { ShowState(L"_DN"); }
void TPicCheckBox::MouseUp(int, int, UINT) { ShowState(L"_A"); }

void TPicCheckBox::Click() {
  FState = FState == 1 ? 0 : 1;
  ShowState(MouseInside() ? L"_A" : L"_NA");
}

void TMainForm::BuildSettingsPage(TPanel& page) {
  HWND p = page.Hwnd();
  for (int i = 0; i < 3; ++i) {
    ts8ImCheckBox[i].Create(p, 65, 66 + 40 * i, 13, 13);
    ts8Labels[i].Create(p, 87, 63 + 40 * i, 600, 18, L"");
  }
  // Captions of host, port, login and password, each right-aligned against its field, with room
  // to the left for the longer languages.
  const struct {
    int LabelX, LabelW, FieldX, FieldW, Y;
  } fields[4] = {{10, 140, 156, 219, 184}, {380, 80, 464, 70, 184}, {10, 193, 207, 102, 224}, {314, 115, 432, 102, 224}};
  for (int i = 0; i < 4; ++i) {
    ts8Labels[3 + i].Create(p, fields[i].LabelX, fields[i].Y, fields[i].LabelW, 18, L"");
    ts8Labels[3 + i].SetAlign(TAlign::Right);
    ts8ProxyEdits[i].Create(p, fields[i].FieldX, fields[i].Y - 2, fields[i].FieldW, 21);
    TFontSpec f;
    f.Pixels = 13;
    ts8ProxyEdits[i].SetFont(f);
  }
  // The password is never shown in clear.
  SendMessageW(ts8ProxyEdits[3].Control(), EM_SETPASSWORDCHAR, L'*', 0);

  ts8LabelHidden.Create(p, 65, 268, 600, 18, L"");
  TFontSpec bold;
  bold.Bold = true;
  ts8LabelHidden.SetFont(bold);
  ts8HiddenList = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                                  WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 65, 290,
                                  520, 110, p, nullptr, GetModuleHandleW(nullptr), nullptr);
  ts8HiddenFont = CreateUiFont(TFontSpec{});
  SendMessageW(ts8HiddenList, WM_SETFONT, reinterpret_cast<WPARAM>(ts8HiddenFont.Get()), TRUE);
  ts8BtnShowAgain.Create(p, 595, 290, 100, 30, L"btn_100_30_blue", L"");
  ts8BtnShowAgain.OnClick = [this] { ts8ShowAgainClick(); };

  ts8BtnCancel.Create(p, 524, 415, 100, 30, L"btn_100_30_blue", L"");
  ts8BtnOK.Create(p, 634, 415, 100, 30, L"btn_100_30_blue", L"");
  ts8BtnOK.OnClick = [this] { ts8BtnOKClick(); };
  ts8BtnCancel.OnClick = [this] { ts8LeavePage(); };
}

void TMainForm::ShowSettingsPage(bool init) {
  for (int i = 0; i < 4; ++i) PgHeadLabel[i].Show(false);
  FPageStrip.Show(false);
  ts8BtnOK.Reset();
  ts8BtnCancel.Reset();
  ts8BtnShowAgain.Reset();
  ts8FillHiddenList();
  if (!init) return;
  const std::wstring* values[4] = {&FSettings.ProxyHost, &FSettings.ProxyPort, &FSettings.ProxyLogin,
                                   &FSettings.ProxyPassw};
  for (int i = 0; i < 4; ++i) ts8ProxyEdits[i].SetText(*values[i]);
  ts8ImCheckBox[0].SetState(FSettings.AutoRun ? 1 : 0);
  ts8ImCheckBox[1].SetState(FSettings.CloseToTray ? 1 : 0);
  ts8ImCheckBox[2].SetState(FSettings.UseProxy ? 1 : 0);
  ts8UpdateCheckBoxes();
}

void TMainForm::ts8UpdateCheckBoxes() {
  for (TPicCheckBox& box : ts8ImCheckBox) box.SetState(box.State());
}

void TMainForm::ts8BtnOKClick() {
  FSettings.AutoRun = ts8ImCheckBox[0].State() == 1;
  FSettings.CloseToTray = ts8ImCheckBox[1].State() == 1;
  FSettings.UseProxy = ts8ImCheckBox[2].State() == 1;
  // As typed: the proxy reader decides what it can use.
  FSettings.ProxyHost = ts8ProxyEdits[0].Text();
  FSettings.ProxyPort = ts8ProxyEdits[1].Text();
  FSettings.ProxyLogin = ts8ProxyEdits[2].Text();
  FSettings.ProxyPassw = ts8ProxyEdits[3].Text();
  // Stored at once, so the Run entry follows the box now and a killed program loses nothing.
  DebugLog(L"  TMainForm Settings stored from the settings page");
  SaveSettings();
  ts8LeavePage();
}

void TMainForm::ts8LeavePage() {
  int page = CurrPg >= 1 && CurrPg <= 4 ? CurrPg : 1;
  int sub = CurrSubPg;
  // Never a new scan on the way back: the scanning page is only shown while one runs.
  if (page == 1 && sub == 2 && !FScanThreadWork) sub = 1;
  SetActivePage(page, sub, false);
}

void TMainForm::ts8FillHiddenList() {
  SendMessageW(ts8HiddenList, LB_RESETCONTENT, 0, 0);
  std::vector<THiddenOffer> offers = THiddenOffers(FStore).List();
  for (size_t i = 0; i < offers.size(); ++i) {
    const THiddenOffer& o = offers[i];
    std::wstring line = (o.DevName.empty() ? o.DeviceUID : o.DevName) + L"  -  " + o.Version;
    if (!o.Date.empty()) line += L" (" + o.Date + L")";
    int row = static_cast<int>(SendMessageW(ts8HiddenList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str())));
    if (row >= 0) FHiddenUIDs.resize(static_cast<size_t>(row) + 1), FHiddenUIDs[static_cast<size_t>(row)] = o.DeviceUID;
  }
  if (offers.empty()) {
    const std::wstring none = lang::Text(L"TMainForm", L"ts8LabelNoHidden.Caption");
    SendMessageW(ts8HiddenList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(none.c_str()));
    FHiddenUIDs.assign(1, L"");
  } else {
    FHiddenUIDs.resize(offers.size());
    SendMessageW(ts8HiddenList, LB_SETCURSEL, 0, 0);
  }
  EnableWindow(ts8HiddenList, !offers.empty());
  EnableWindow(ts8BtnShowAgain.Hwnd(), !offers.empty());
}

void TMainForm::ts8ShowAgainClick() {
  int row = static_cast<int>(SendMessageW(ts8HiddenList, LB_GETCURSEL, 0, 0));
  if (row < 0 || row >= static_cast<int>(FHiddenUIDs.size()) || FHiddenUIDs[static_cast<size_t>(row)].empty()) return;
  const THiddenOffers hidden(FStore);
  if (!hidden.Unhide(FHiddenUIDs[static_cast<size_t>(row)])) DebugLog(L"  TMainForm Hidden offer already gone");
  // The offer counts again in the results of this run (the lists are read only between workers).
  // (A list from the device count alone holds no offers: the stored count stays then.)
  const bool offersHere = std::any_of(FDrvList.begin(), FDrvList.end(), [](const TDrvRec& d) { return !d.nDriverDate.empty(); });
  if (!FScanThreadWork && offersHere) RecountOffers();
  ts8FillHiddenList();
  if (row < static_cast<int>(SendMessageW(ts8HiddenList, LB_GETCOUNT, 0, 0)))
    SendMessageW(ts8HiddenList, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

}  // namespace zel::ui
