// The main window's frame: header, footer, the notification-area icon, the schedules and the
// way out (close to the tray, exit, end of the Windows session).
#include "ui/main/MainForm.h"

#include <algorithm>

#include "core/DebugLog.h"
#include "core/Messages.h"
#include "core/Startup.h"
#include "core/VersionInfo.h"
#include "ui/dialogs/AboutForm.h"
#include "ui/dialogs/InfoForm.h"
#include "ui/dialogs/SetLangForm.h"
#include "ui/dialogs/WaitForm.h"
#include "ui/lang/Lang.h"
#include "ui/main/ControlIds.h"
#include "ui/main/SplashForm.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/Picture.h"

namespace zel::ui {

namespace {
constexpr UINT kMsgTray = kMsgTrayIcon;
constexpr DWORD kPermanentScanMs = 2400000;
}  // namespace

TMainForm::TMainForm(const TMainEnv& env)
    : FEnv(env),
      FSettings(*env.Settings),
      FVars(*env.Vars),
      FInfo(*env.Info),
      FStore(TSettingsStore::Of(*env.Settings)) {
  CreateForm(kMainWindowClass, nullptr, 750, 585, FVars.AppName.empty() ? kMainWindowTitle : FVars.AppName,
             Rgb(0xF5F8FA));
  // The taskbar minimises and restores the window through its system menu.
  LONG style = GetWindowLongW(Hwnd(), GWL_STYLE);
  SetWindowLongW(Hwnd(), GWL_STYLE, style | WS_SYSMENU | WS_MINIMIZEBOX);
  LONG ex = GetWindowLongW(Hwnd(), GWL_EXSTYLE);
  SetWindowLongW(Hwnd(), GWL_EXSTYLE, (ex | WS_EX_APPWINDOW) & ~WS_EX_TOOLWINDOW);
  SetFrameColor(Rgb(0xB0B8C0));
  SetDialogOwner(Hwnd());

  if (FEnv.Guard) FEnv.Guard->RegisterInstance(Hwnd());
  SetDebugMode(false);

  BuildHeader();
  BuildPages();
  BuildFooter();

  RestoredFromTray = !FEnv.Switches.Ot;
  FirstRun = MarkFirstRun(FStore, FVars);
  LoadPhoneSupport();

  HICON big = LoadIconW(GetModuleHandleW(nullptr), L"MAINICON");
  if (big) SendMessageW(Hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  FTrayIcon = TIcon(static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"TRAYICON", IMAGE_ICON,
                                                  GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0)));
  if (FTrayIcon.Get()) SendMessageW(Hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(FTrayIcon.Get()));
  FTray.OnDoubleClick = [this] { ShowMainForm(); };
  FTray.OnBalloonClick = [this] { ShowMainForm(); };
  FTray.OnMenu = [this](POINT pt) { ShowTrayMenu(pt); };
  FTray.Add(Hwnd(), kMsgTray, FTrayIcon.Get(), L"Zelmarine - Brackenfold Software");

  SetTimer(Hwnd(), kAutoScanTimerPermanent, kPermanentScanMs, nullptr);
  FLangHook = lang::AddChangeHook([this] { ApplyTexts(); });
  ApplyTexts();
  CenterOn(nullptr);
}

TMainForm::~TMainForm() {
  lang::RemoveChangeHook(FLangHook);
  WaitForWorkerEnd();
  FTray.Remove();
  FTrayIcon = TIcon();
  SetDialogOwner(nullptr);
}

void TMainForm::BuildHeader() {
  FHeader.Create(Hwnd(), 0, 0, 750, 75, L"bg_main_header");
  FHeader.SetDragsWindow(true);
  FPhSupp.Create(FHeader.Hwnd(), 15, 10, 1, 1);
  FPhSupp.Show(false);
  FPhSuppNumber.Create(FHeader.Hwnd(), 60, 17, 320, 22, L"");
  FPhSuppNumber.SetColor(Rgb(0xFFFFFF));
  TFontSpec number;
  number.Points = 11;
  number.Bold = true;
  FPhSuppNumber.SetFont(number);
  FPhSuppNumber.Show(false);
  ids::SetId(FPhSupp.Hwnd(), ids::kPhoneSupport);
  ids::SetId(FPhSuppNumber.Hwnd(), ids::kPhoneNumber);
  FBtnMin.Create(FHeader.Hwnd(), 703, 15, 14, 14, L"BTN_MIN", L"");
  FBtnMin.OnClick = [this] { ShowWindow(Hwnd(), SW_MINIMIZE); };
  FBtnClose.Create(FHeader.Hwnd(), 723, 15, 14, 14, L"btn_close", L"");
  ids::SetId(FBtnMin.Hwnd(), ids::kMinimise);
  ids::SetId(FBtnClose.Hwnd(), ids::kClose);
  FBtnClose.OnClick = [this] {
    if (FSettings.CloseToTray) HideMainForm();
    else ExitProgram();
  };
  FPageStrip.Create(FHeader.Hwnd(), 10, 50, 495, 25, L"BtnPg_1");
  ids::SetId(FPageStrip.Hwnd(), ids::kPageStrip);
  FPageStrip.OnMouseMove = [this](int x, int y) { HeaderMouseMove(x, y); };
  FPageStrip.OnMouseLeave = [this] {
    RegNum = 0;
    SetPageStrip(CurrPg);
  };
  FPageStrip.OnClick = [this] { HeaderClick(); };
  const int xs[4] = {24, 144, 264, 384};
  for (int i = 0; i < 4; ++i) {
    // Each tab is 114 pixels wide; long titles (Russian) use all of it.
    PgHeadLabel[i].Create(FPageStrip.Hwnd(), xs[i] - 9, 4, 114, 18, L"");
    PgHeadLabel[i].SetAlign(TAlign::Center);
    // The labels stand on the strip: the strip's hit regions decide what a click means.
    PgHeadLabel[i].ForwardMouseTo(&FPageStrip);
    ids::SetId(PgHeadLabel[i].Hwnd(), ids::kStripLabel + i);
  }
}

void TMainForm::LoadStripRegions() {
  // Twelve pictures to decode: done when the mouse first comes over the strip, not at the start.
  if (FStripRegionsLoaded) return;
  FStripRegionsLoaded = true;
  // Regions of every page's three other buttons: "BtnPg_<page>_r<button>".
  for (int p = 1; p <= 4; ++p)
    for (int k = 1; k <= 4; ++k)
      if (k != p) PgHeadRegs[p][k] = RegionFromBitmapResource(L"BtnPg_" + std::to_wstring(p) + L"_r" + std::to_wstring(k));
}

void TMainForm::BuildFooter() {
  FFooter.Create(Hwnd(), 0, 535, 750, 50, L"bg_main_footer");
  FLangButton.Create(FFooter.Hwnd(), 541, 15, 38, 20, L"btn_flags_closed_na");
  FFlag.Create(FLangButton.Hwnd(), 3, 1, 24, 18, L"");
  FLangButton.OnClick = [this] { OpenLanguageChooser(); };
  FFlag.OnClick = [this] { OpenLanguageChooser(); };
  BtnLbSettings.Create(FFooter.Hwnd(), 591, 17, 60, 18, L"");
  BtnLbHelp.Create(FFooter.Hwnd(), 658, 17, 45, 18, L"");
  BtnLbAbout.Create(FFooter.Hwnd(), 706, 17, 44, 18, L"");
  ids::SetId(FLangButton.Hwnd(), ids::kLanguageButton);
  ids::SetId(BtnLbSettings.Hwnd(), ids::kSettingsLink);
  ids::SetId(BtnLbHelp.Hwnd(), ids::kHelpLink);
  ids::SetId(BtnLbAbout.Hwnd(), ids::kAboutLink);
  for (TLabel* l : {&BtnLbSettings, &BtnLbHelp, &BtnLbAbout}) {
    l->SetLink(true);
    l->SetColor(Rgb(0x1565C0));
  }
  BtnLbSettings.OnClick = [this] {
    if (PgHeadInact) return;
    // CurrPg stays: OK and Cancel go back to it.
    SetActivePage(5, CurrSubPg, true);
  };
  BtnLbHelp.OnClick = [this] {
    StartForTheUser(FSettings.ProjURL + L"?setlang=" + lang::ActiveLanguageCode() + L"&redir=/support/");
  };
  BtnLbAbout.OnMouseUp = [this](int, int, UINT button) {
    // Shift, Alt and Ctrl held with a right click: debug mode for a support case.
    if (button == MK_RBUTTON && (GetKeyState(VK_SHIFT) & 0x8000) && (GetKeyState(VK_MENU) & 0x8000) &&
        (GetKeyState(VK_CONTROL) & 0x8000)) {
      SetDebugMode(true);
      ClearDebugLog();
      ShowPlainMessage(L"Program switched to debug mode");
    }
  };
  BtnLbAbout.OnClick = [this] { SendMessageW(Hwnd(), WM_COMMAND, kCmdTrayAbout, 0); };
}

void TMainForm::ApplyTexts() {
  // Labels, grids and typed text in a face that has the language's letters, before any text
  // below is measured.
  const std::wstring face = InputFontForLanguage(lang::ActiveLanguageCode(), FInfo.WindowsTypeEx.MajorVers > 5);
  SetLanguageFaceName(face);
  SetInputFontName(face);
  static const wchar_t* const kHead[4] = {L"PgHeadLabel1.Caption", L"PgHeadLabel2.Caption", L"PgHeadLabel3.Caption",
                                          L"PgHeadLabel4.Caption"};
  for (int i = 0; i < 4; ++i) PgHeadLabel[i].SetText(lang::Text(L"TMainForm", kHead[i]));
  BtnLbSettings.SetText(lang::Text(L"TMainForm", L"BtnLbSettings.Caption"));
  BtnLbHelp.SetText(lang::Text(L"TMainForm", L"BtnLbHelp.Caption"));
  BtnLbAbout.SetText(lang::Text(L"TMainForm", L"BtnLbAbout.Caption"));
  // Each language places its links; a wider text than its language's place allows (the
  // Japanese ones) pushes the next link right instead of touching it, and the row moves left as
  // a whole when it would run past the footer's edge.
  struct {
    TLabel* Label;
    const wchar_t* Item;
    int Fallback;
  } links[] = {{&BtnLbSettings, L"BtnLbSettings.Left", 591},
               {&BtnLbHelp, L"BtnLbHelp.Left", 658},
               {&BtnLbAbout, L"BtnLbAbout.Left", 706}};
  constexpr int kLinkGap = 8;
  constexpr int kFooterRight = 746;
  int lefts[3], widths[3], next = 0;
  for (int i = 0; i < 3; ++i) {
    links[i].Label->AutoSize();
    RECT b = links[i].Label->Bounds();
    widths[i] = b.right - b.left;
    lefts[i] = std::max(lang::Number(L"TMainForm", links[i].Item, links[i].Fallback), next);
    next = lefts[i] + widths[i] + kLinkGap;
  }
  const int overrun = std::max(0, lefts[2] + widths[2] - kFooterRight);
  for (int i = 0; i < 3; ++i) links[i].Label->MoveTo(lefts[i] - overrun, links[i].Label->Bounds().top);
  // The language button 10 pixels left of the settings link; the flag moves with it.
  RECT s = BtnLbSettings.Bounds();
  RECT lb = FLangButton.Bounds();
  FLangButton.MoveTo(s.left - (lb.right - lb.left) - 10, lb.top);
  FFlag.LoadPicture(L"flag_" + std::to_wstring(lang::ActiveLanguage()));
  FOverviewPage.ApplyTexts();
  // Pages not built yet take the texts when they are.
  if (PageBuilt(TLazyPage::Scanning)) FScanningPage.ApplyTexts();
  if (PageBuilt(TLazyPage::Results)) {
    FResultsPage.ApplyTexts();
    FResultsPage.Note().SetText(lang::Msg(FResultsNoteId));
  }
  if (PageBuilt(TLazyPage::Request)) FRequestPage.ApplyTexts();
  if (PageBuilt(TLazyPage::Backup)) FBackupPage.ApplyTexts();
  if (PageBuilt(TLazyPage::Tools)) FToolsPage.ApplyTexts();
  if (PageBuilt(TLazyPage::Settings)) FSettingsPage.ApplyTexts();
  if (FCountDone && CurrentPage() == TMainPage::Overview) FOverviewPage.Show();
}

void TMainForm::OpenLanguageChooser() {
  if (!FChooser) {
    FChooser = std::make_unique<TSetLangForm>(Hwnd());
    FChooser->OnLeave = [this] {
      FLangButton.Show(true);
      FSettings.IDLang = lang::ActiveLanguage();
    };
  }
  RECT r;
  GetWindowRect(FLangButton.Hwnd(), &r);
  FChooser->ShowAt(r);
  FLangButton.Show(false);
}

void TMainForm::ShowMainForm() {
  ShowWindow(Hwnd(), IsIconic(Hwnd()) ? SW_RESTORE : SW_SHOWNORMAL);
  BringWindowToTop(Hwnd());
  // No synthesised Alt press around this: its release reaches the window as a menu key and
  // opens the system menu's modal loop.
  SetForegroundWindow(Hwnd());
  RestoredFromTray = true;
}

void TMainForm::HideMainForm() {
  ShowWindow(Hwnd(), SW_HIDE);
  RestoredFromTray = false;
  // Idle in the notification area the pages' pictures only hold memory; each is decoded again
  // when it is next painted.
  ReleaseResourcePictures();
}

void TMainForm::ShowTrayMenu(POINT pt) {
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, kCmdTrayShow, lang::Text(L"TMainForm", L"TrayMenuShowZEL.Caption").c_str());
  AppendMenuW(menu, MF_STRING, kCmdTrayAbout, lang::Text(L"TMainForm", L"TrayMenuAbout.Caption").c_str());
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kCmdTrayExit, lang::Text(L"TMainForm", L"TrayMenuExit.Caption").c_str());
  SetForegroundWindow(Hwnd());
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, pt.x, pt.y, 0, Hwnd(), nullptr);
  PostMessageW(Hwnd(), WM_NULL, 0, 0);
  DestroyMenu(menu);
}

void TMainForm::OnTimer(UINT_PTR id) {
  switch (id) {
    case kAutoScanTimer:
      // Under an open dialog the scan waits: its page would start under the dialog, and its end
      // would raise a message over it. The tick comes again a second later.
      if (ModalOpen()) {
        SetTimer(Hwnd(), kAutoScanTimer, 1000, nullptr);
        break;
      }
      KillTimer(Hwnd(), kAutoScanTimer);
      if (!FScanThreadWork) ScanNow();
      break;
    case kAutoScanTimerPermanent:
      // Three whole days without a completed scan: scan unseen.
      if (FSettings.LastScanDatei == 0 || LocalNowDateTime() - FSettings.LastScanDatei > 3.0) OnTimer(kAutoScanTimer);
      break;
    case kAutoBackupTimer:
      // Tried again at the next tick while a worker still holds the device list.
      if (Busy() || ModalOpen()) break;
      KillTimer(Hwnd(), id);
      if (FEnv.Switches.Ab && !FAutoBackupComplete) {
        FAutoBackupComplete = true;
        OpenBackupWindow();
      }
      break;
    case kAutoDrvInstallTimer:
      if (Busy() || ModalOpen()) break;
      KillTimer(Hwnd(), id);
      DebugLog(L"  TMainForm Start autoinstalling drivers");
      DoInstallDriver(FScheduledUID);
      break;
    case kProgrTimer:
      if (ScanningPage().ClassGauge().Value() < 100) {
        ScanningPage().ClassGauge().SetValue(ScanningPage().ClassGauge().Value() + 1);
      } else {
        ScanningPage().ClassGauge().SwapTextures();
        FCurrProgBg = !FCurrProgBg;
        ScanningPage().ClassGauge().SetValue(0);
      }
      break;
    default:
      break;
  }
}

void TMainForm::SaveSettings() {
  if (!AllowSaveSettings) return;
  FSettings.IDLang = lang::ActiveLanguage();
  try {
    WriteSettings(FSettings, FVars);
  } catch (...) {
    DebugLog(L"Settings could not be written");
  }
}

bool TMainForm::ModalOpen() const {
  // A modal window (ours or the system's question) disables the main window while it is up.
  return ui::MessagePending() || !IsWindowEnabled(Hwnd()) || FOpenAbout != nullptr;
}

void TMainForm::WaitForWorkerEnd() {
  // A worker waiting for an answer of the user wakes at the stop; nothing of it runs after.
  FScanLink.Stop();
  FRequestLink.Stop();
  FScanThreadWork = false;
  FRequestRunning = false;
}

void TMainForm::ExitProgram() {
  if (FExiting) return;
  FExiting = true;
  ShowWindow(Hwnd(), SW_HIDE);
  WaitForWorkerEnd();
  // A running install is cancelled as its own question's "Yes" would (a helper that runs is
  // waited for); the open messages and the About window are answered with cancel.
  if (FDrvInstallForm) FDrvInstallForm->CancelForExit();
  ui::CancelMessages();
  if (FOpenAbout) FOpenAbout->Close();
  SaveSettings();
  FTray.Remove();
  PostQuitMessage(0);
}

bool TMainForm::CanClose() {
  // A close request (Alt+F4, the taskbar) behaves as the close button.
  if (FExiting) return true;
  if (FSettings.CloseToTray) HideMainForm();
  else ExitProgram();
  return false;
}

LRESULT TMainForm::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (FTray.HandleMessage(msg, wParam, lParam)) return 0;
  switch (msg) {
    case WM_TIMER:
      OnTimer(wParam);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kCmdTrayShow:
          ShowMainForm();
          return 0;
        case kCmdTrayAbout: {
          if (FOpenAbout || FExiting) return 0;
          TAboutForm about(Hwnd(), FSettings.ProjURL, FVars.SVers, FVars.AppDir);
          about.OpenAddress = [this](const std::wstring& url) { StartForTheUser(url); };
          ui::TWaitScope cover(Hwnd(), false, IsWindowVisible(Hwnd()) != FALSE);
          struct TOpen {
            TForm*& Slot;
            ~TOpen() { Slot = nullptr; }
          } open{FOpenAbout};
          FOpenAbout = &about;
          about.ShowModal();
          return 0;
        }
        case kCmdTrayExit:
          ExitProgram();
          return 0;
        default:
          break;
      }
      break;
    case WM_QUERYENDSESSION:
      // Log-off ends a program living in the tray without a normal exit: keep the settings.
      SaveSettings();
      return TRUE;
    case WM_ENDSESSION:
      // Windows may end the process as soon as this returns: the program ends here, as its
      // Exit does, whatever question is open.
      if (wParam) {
        ExitProgram();
        AllowSaveSettings = false;
      }
      return 0;
    default:
      break;
  }
  return TForm::HandleMessage(msg, wParam, lParam);
}

}  // namespace zel::ui
