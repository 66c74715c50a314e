#include "ui/forms/InstallForm.h"

#include <climits>

#include "core/DebugLog.h"
#include "core/win/Error.h"
#include "core/win/Gdi.h"
#include "ui/dialogs/InfoForm.h"
#include "ui/dialogs/Restart.h"
#include "ui/lang/Lang.h"

namespace zel::ui {

namespace {

constexpr COLORREF kGrey = Rgb(0x999999);

std::wstring ReplaceFirst(std::wstring text, const std::wstring& what, const std::wstring& with) {
  if (what.empty()) return text;
  size_t at = text.find(what);
  if (at != std::wstring::npos) text.replace(at, what.size(), with);
  return text;
}

std::wstring Size(int64_t bytes) {
  if (bytes < 0) bytes = 0;
  if (bytes > UINT32_MAX) bytes = UINT32_MAX;
  return FormatSize(static_cast<uint32_t>(bytes), lang::Msg(L"strrsKilobytes"), lang::Msg(L"strrsMegabytes"));
}

// Gauge position for a part of a whole that may not fit an int.
void SetPart(TGauge& gauge, int64_t part, int64_t whole) {
  if (whole <= 0) {
    gauge.SetRange(0, 1);
    gauge.SetValue(0);
    return;
  }
  gauge.SetRange(0, 1000);
  gauge.SetValue(static_cast<int>(part * 1000 / whole));
}

}  // namespace

TDrvInstallForm::TDrvInstallForm(HWND owner) {
  CreateForm(L"TDrvInstallForm", owner, kWidth, kHeight, L"");
  // The taskbar can minimise the window through its system menu.
  LONG style = GetWindowLongW(Hwnd(), GWL_STYLE);
  SetWindowLongW(Hwnd(), GWL_STYLE, style | WS_SYSMENU | WS_MINIMIZEBOX);
  SetFrameColor(Rgb(0xD0D0D0));
  FHeader.Create(Hwnd(), kWidth);
  FHeader.OnClose = [this] { BtnCancelImClick(); };
  HWND w = Hwnd();
  Label8.Create(w, 15, 50, 81, 18, L"");
  Label10.Create(w, 100, 50, 385, 18, L"");
  Label6.Create(w, 15, 72, 81, 18, L"");
  Label1.Create(w, 100, 72, 385, 18, L"");
  Label2.Create(w, 15, 90, 81, 18, L"");
  Label3.Create(w, 100, 90, 385, 18, L"");
  for (TLabel* grey : {&Label6, &Label1, &Label3}) grey->SetColor(kGrey);
  FDownProg.Create(w, 15, 113, 470, 20);
  SetUpGauge(FDownProg);
  Label5.Create(w, 15, 138, 256, 18, L"");
  Label7.Create(w, 271, 138, 120, 18, L"");
  Label7.SetAlign(TAlign::Right);
  Label4.Create(w, 395, 138, 90, 18, L"");
  Label4.SetAlign(TAlign::Right);
  for (TLabel* l : {&Label8, &Label10, &Label6, &Label1, &Label2, &Label3, &Label5, &Label7, &Label4})
    FHeader.DragsWith(*l);
  BtnCancelIm.Create(w, 200, 160);
  BtnCancelIm.OnClick = [this] { BtnCancelImClick(); };
  ApplyTexts();
}

TDrvInstallForm::~TDrvInstallForm() {
  // A run still going (the program ends under it) stops first; a helper under way is waited for.
  FLink.Stop();
  if (Alive()) KillTimer(Hwnd(), kProgAnimTimer);
}

void TDrvInstallForm::ApplyTexts() {
  Label8.SetText(lang::Text(L"TDrvInstallForm", L"Label8.Caption"));
  Label2.SetText(lang::Text(L"TDrvInstallForm", L"Label2.Caption"));
  Label7.SetText(lang::Text(L"TDrvInstallForm", L"Label7.Caption"));
  Label6.SetText(lang::Msg(L"strrsFileName"));
  BtnCancelIm.SetCaption(lang::Text(L"TDrvInstallForm", L"BtnCancelLb.Caption"));
}

void TDrvInstallForm::BeforeShow() {
  // The window follows the language the main window shows now.
  ApplyTexts();
  CenterOn(CenterWindow);
}

bool TDrvInstallForm::DoInstall() {
  if (DrvInstThreadWork || !MakeEnv) return false;
  ApplyTexts();
  Label1.SetText(L"");
  Label4.SetText(L"");
  Label5.SetText(L"");
  Label10.SetText(L"");
  Label3.SetText(lang::Msg(L"strrsRequesting"));
  FHeader.Title().SetText(lang::Msg(L"strrsInstallation"));
  ShowStepLabels(true);
  FDownProg.SetRange(0, 100);
  FDownProg.SetValue(0);
  FDownProg.SetTextFormat(L"%d%%");
  ReloadGaugeTextures(FDownProg);
  FCurrProgBg = 0;
  FSpeed.Reset();
  FResults.clear();
  FLastMessage.clear();
  BtnCancelIm.SetEnabled(true);

  // StartInstallThread.
  InstCancelled = false;
  FEnding = false;
  NeedRescan = false;
  TDrvInstallThread* t = nullptr;
  try {
    t = new TDrvInstallThread(MakeEnv(), *this);
  } catch (const std::exception& e) {
    const std::wstring what = ExceptionText(e);
    DebugLog(L"  TDrvInstallForm the install worker could not start: " + what);
    FLastMessage = ReplaceFirst(lang::Msg(L"strrsUnknownErrorEx"), L"[CODE]", std::to_wstring(kInstFault) + L": " + what);
    ShowCommonError(FLastMessage);
    return false;
  }
  t->SingleInstallUID = DrvInstUID;
  t->SavePath = SavePath;
  t->DrvUnzippedPath = UnzippedPath;
  t->Isx86System = Isx86System;
  t->OnTerminate = [this](TWorkerThread& w) { InstallThreadDone(static_cast<TDrvInstallThread&>(w)); };
  DrvInstThreadWork = true;
  FLink.Start(t);
  // The window stays until the worker has ended: a cancel does not end it early.
  ShowModal();
  if (DrvInstThreadWork) {
    // The loop ended under the run (the program is ending): stop it and wait, helper included.
    FLink.Stop();
    KillTimer(Hwnd(), kProgAnimTimer);
    DrvInstThreadWork = false;
  }
  return true;
}

void TDrvInstallForm::BtnCancelImClick() {
  if (!DrvInstThreadWork || FEnding || InstCancelled || !BtnCancelIm.Enabled() || FAsking) return;
  bool yes = false;
  {
    struct TAsking {
      bool& Flag;
      ~TAsking() { Flag = false; }
    } asking{FAsking};
    FAsking = true;
    FExitCancel = false;
    yes = Confirm && Confirm(Hwnd(), lang::Msg(L"strrsAreSureCancellInstall"));
  }
  if (!yes && !FExitCancel) return;
  // The run went on while the question was open: it may have ended, or reached the install
  // step, which is never cancelled.
  if (!DrvInstThreadWork || FEnding || InstCancelled || !BtnCancelIm.Enabled()) return;
  InstCancelled = true;
  if (TWorkerThread* w = FLink.Worker()) w->Terminate();
  BtnCancelIm.SetEnabled(false);
  FHeader.Title().SetText(lang::Msg(L"strrsInstCancelling"));
}

void TDrvInstallForm::CancelForExit() {
  // Over already: the end handler (under this call) shows the run's last message.
  if (!DrvInstThreadWork || FEnding) return;
  if (FAsking) {
    FExitCancel = true;
    // The question is the enabled window this one owns (the system's yes/no box); it ends when
    // its loop next runs, after the run here has ended.
    HWND box = GetWindow(Hwnd(), GW_ENABLEDPOPUP);
    if (box != nullptr && box != Hwnd()) {
      wchar_t cls[16] = L"";
      GetClassNameW(box, cls, 16);
      if (wcscmp(cls, L"#32770") == 0) EndDialog(box, IDNO);
      else PostMessageW(box, WM_CLOSE, 0, 0);
    }
  }
  if (!FEnding && !InstCancelled) {
    InstCancelled = true;
    BtnCancelIm.SetEnabled(false);
    FHeader.Title().SetText(lang::Msg(L"strrsInstCancelling"));
  }
  // A download or an unpack stops at once; a helper under way is waited for.
  if (TWorkerThread* w = FLink.Worker()) w->Terminate();
  PumpMessagesUntil([this] { return !DrvInstThreadWork; });
}

bool TDrvInstallForm::CanClose() {
  // Alt+F4 and the taskbar ask as the close image does; the window goes when the run has.
  if (!DrvInstThreadWork) return true;
  BtnCancelImClick();
  return false;
}

void TDrvInstallForm::ShowStepLabels(bool downloading) {
  for (TLabel* l : {&Label4, &Label5, &Label7}) l->Show(downloading);
}

void TDrvInstallForm::ShowStepTitle(int step) {
  static const wchar_t* const kSteps[] = {L"", L"strrsDownloading", L"strrsUnpacking", L"strrsInstalling"};
  if (InstCancelled) return;  // "cancelling" stays until the end
  if (step >= 1 && step <= 3) {
    FHeader.Title().SetText(lang::Msg(kSteps[step]) + L" (" +
                            ReplaceFirst(lang::Msg(L"strrsStepOf"), L"[NUM]", std::to_wstring(step)) + L")");
  } else {
    wchar_t caption[256] = L"";
    if (CenterWindow) GetWindowTextW(CenterWindow, caption, 256);
    FHeader.Title().SetText(caption);
  }
  ShowStepLabels(step == 1);
}

void TDrvInstallForm::ResetProgressTexts() {
  for (TLabel* l : {&Label1, &Label3, &Label10}) l->SetText(lang::Msg(L"strrsPreparing"));
  Label4.SetText(L"");
  Label5.SetText(L"");
  FDownProg.SetValue(0);
  FSpeed.Reset();
}

void TDrvInstallForm::StartGaugeAnimation() {
  FDownProg.SetRange(0, 100);
  FDownProg.SetValue(100);
  FLastProgrText = L"%d%%";
  SetTimer(Hwnd(), kProgAnimTimer, 30, nullptr);
}

void TDrvInstallForm::ShowRestorePointText() {
  SetTimer(Hwnd(), kProgAnimTimer, 30, nullptr);
  // The text is shown as it is: only "%d" and "%%" would be replaced.
  std::wstring text = lang::Msg(L"strrsCreateRestorePoint");
  std::wstring escaped;
  for (wchar_t c : text) escaped += c == L'%' ? std::wstring(L"%%") : std::wstring(1, c);
  FDownProg.SetTextFormat(escaped);
}

void TDrvInstallForm::StopGaugeAnimation() {
  KillTimer(Hwnd(), kProgAnimTimer);
  ReloadGaugeTextures(FDownProg);
  FCurrProgBg = 0;
  FDownProg.SetTextFormat(FLastProgrText.empty() ? L"%d%%" : FLastProgrText);
}

void TDrvInstallForm::ProgAnimTimerTimer() {
  if (FDownProg.Value() >= 100) {
    FDownProg.SwapTextures();
    FCurrProgBg = 1 - FCurrProgBg;
    FDownProg.SetValue(0);
  } else {
    FDownProg.SetValue(FDownProg.Value() + 1);
  }
}

void TDrvInstallForm::EnableCancel() {
  // After a confirmed cancel the button stays grey until the run has ended.
  if (!InstCancelled) BtnCancelIm.SetEnabled(true);
}

void TDrvInstallForm::DisableCancel() {
  BtnCancelIm.SetEnabled(false);
}

std::wstring TDrvInstallForm::ArchiveLine(const TInstallProgress& p) const {
  return p.ArcName + L" (" + lang::Msg(L"strrsFile") + L" " + std::to_wstring(p.ArcNum) + L" " +
         lang::Msg(L"strrsFrom") + L" " + std::to_wstring(p.TotArcCnt) + L")";
}

std::wstring TDrvInstallForm::FitLabelText(const std::wstring& text) const {
  TWindowDC window(Label10.Hwnd());
  HDC dc = window.Get();
  if (!dc) return text;
  TGdiObject font = CreateUiFont(TFontSpec());
  TSelectObject selected(dc, font.Get());
  const int width = Label10.Width();
  auto textWidth = [dc](const std::wstring& s) {
    SIZE size{};
    GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &size);
    return static_cast<int>(size.cx);
  };
  std::wstring out = text;
  if (textWidth(out) > width) {
    while (!out.empty() && textWidth(out + L"...") >= width) out.pop_back();
    out += L"...";
  }
  return out;
}

void TDrvInstallForm::ShowArchiveProgress(const TInstallProgress& p) {
  FDownProg.SetRange(0, p.TotArcCnt > 0 ? p.TotArcCnt : 1);
  FDownProg.SetValue(p.ArcNum);
  Label1.SetText(ArchiveLine(p));
  Label3.SetText(Size(p.ArcSize));
  Label4.SetText(L"");
  Label5.SetText(L"");
  Label10.SetText(FitLabelText(p.DevNames));
}

void TDrvInstallForm::ShowDownloadProgress(const TInstallProgress& p) {
  SetPart(FDownProg, p.DownCurBytes, p.DownTotBytes);
  Label1.SetText(ArchiveLine(p));
  Label5.SetText(Size(p.DownCurBytes) + L" " + lang::Msg(L"strrsFrom") + L" " + Size(p.DownTotBytes));
  Label3.SetText(Size(p.DownTotBytes) + L" (" + lang::Msg(L"strrsTotFilesSize") + L" " + Size(p.TotReqSize) + L")");
  Label10.SetText(FitLabelText(p.DevNames));
  if (FSpeed.Update(p.ArcNum, p.DownCurBytes, GetTickCount()))
    Label4.SetText(SpeedNumberText(FSpeed.KBps()) + L" " + lang::Msg(L"strrsKilobytesSec"));
}

void TDrvInstallForm::ShowUnpackProgress(const TInstallProgress& p) {
  FDownProg.SetRange(0, p.UnpackTotPrcnt > 0 ? p.UnpackTotPrcnt : 1);
  FDownProg.SetValue(p.UnpackCurPrcnt);
  Label1.SetText(ArchiveLine(p));
  Label3.SetText(Size(p.ArcSize));
  Label10.SetText(FitLabelText(p.DevNames));
}

void TDrvInstallForm::ShowInstallProgress(const TInstallProgress& p) {
  FDownProg.SetRange(0, p.TotDevCnt > 0 ? p.TotDevCnt : 1);
  FDownProg.SetValue(p.DevNum);
  Label1.SetText(p.ArcName);
  Label3.SetText(Size(p.ArcSize));
  Label10.SetText(p.DevName + L" (" + std::to_wstring(p.DevNum) + L" " + lang::Msg(L"strrsFrom") + L" " +
                  std::to_wstring(p.TotDevCnt) + L")");
}

void TDrvInstallForm::ShowDeviceResult(const std::wstring& deviceUID, const std::wstring&, uint32_t,
                                       const std::wstring& text, bool needReboot) {
  FResults.push_back(deviceUID + L"=" + text + (needReboot ? L" (restart)" : L""));
}

void TDrvInstallForm::InstallThreadDone(TDrvInstallThread& t) {
  // From here on the run is over: a late click on the hidden window cancels nothing.
  FEnding = true;
  BtnCancelIm.SetEnabled(false);
  KillTimer(Hwnd(), kProgAnimTimer);
  FDownProg.SetTextFormat(L"");
  FDownProg.SetValue(0);
  SetThreadExecutionState(ES_CONTINUOUS);
  NeedRescan = true;
  Show(false);
  if (!t.FatalError.empty()) DebugLog(L"  TDrvInstallForm the install worker failed: " + t.FatalError);
  // A run the user cancelled ends without a word, whatever it had come to.
  if (!InstCancelled && !t.Cancelled) {
    TInstallMessage m = InstallOutcomeMessage(t, [](const std::wstring& id) { return lang::Msg(id); });
    if (!t.FatalError.empty() && m.Kind != TInstallMessageKind::Error)
      m = {TInstallMessageKind::Error, L"strrsUnknownErrorEx", L"[CODE]", std::to_wstring(kInstFault) + L": " + t.FatalError};
    if (m.Kind != TInstallMessageKind::None) FLastMessage = ReplaceFirst(lang::Msg(m.TextId), m.Placeholder, m.Value);
    auto askRestart = [this](const std::wstring& text) {
      if (ShowRebootPrompt(text) == kMrOk) {
        if (RestartWindowsFn) RestartWindowsFn();
        else RestartWindows(EWX_REBOOT);
        NeedRescan = false;
        if (EndProgram) EndProgram();
      }
    };
    switch (m.Kind) {
      case TInstallMessageKind::Info:
        ShowCommonInfo(FLastMessage);
        break;
      case TInstallMessageKind::Error:
        ShowCommonError(FLastMessage);
        break;
      case TInstallMessageKind::RebootPrompt:
        askRestart(FLastMessage);
        break;
      case TInstallMessageKind::None:
        break;
    }
    // Some devices failed, the others need a restart: the failures were shown first.
    if (m.ThenRebootPrompt) askRestart(lang::Msg(L"strrsNeedRebootDialog"));
  }
  DrvInstThreadWork = false;
  SetModalResult(kMrOk);
}

LRESULT TDrvInstallForm::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER && wParam == kProgAnimTimer) {
    ProgAnimTimerTimer();
    return 0;
  }
  return TForm::HandleMessage(msg, wParam, lParam);
}

}  // namespace zel::ui
