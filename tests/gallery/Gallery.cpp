// The gallery: every widget, dialog and the language chooser in a chosen language, shown for a
// person to look at or saved as screenshots.
//   gallery.exe [--lang N] [--out DIR]
// With --out the windows are shown one after the other and saved as DIR\gallery-<code>-<what>.png
// (code: the language's two letters and number, e.g. ja17); without it the gallery stays open.
#include <windows.h>

#include <memory>
#include <string>

#include "Shot.h"
#include "core/DebugLog.h"
#include "tests/dialogs/LanguagesText.h"
#include "ui/dialogs/AboutForm.h"
#include "ui/dialogs/InfoForm.h"
#include "ui/dialogs/SetLangForm.h"
#include "ui/dialogs/WaitForm.h"
#include "ui/lang/Lang.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/Gauge.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/Panel.h"
#include "ui/widgets/PictureBox.h"
#include "ui/widgets/Region.h"

namespace zel::ui {
namespace {

// Looks up a message id in the active language, so the captions below stay short.
std::wstring T(const wchar_t* id) { return lang::Msg(id); }

// A single form that lays out one of each widget with captions in the active language; the About
// form and the language chooser are created only on first use and are owned by it.
class TGalleryForm : public TForm {
 public:
  // Layout is in fixed pixels for a 750 x 585 form: header from 0 to 75, the page control's 460
  // from 75 to 535, and the 50 pixel footer from 535 to 585.
  TGalleryForm() {
    CreateForm(L"TGalleryForm", nullptr, 750, 585, L"Zelmarine gallery");
    SetFrameColor(Rgb(0xD0D0D0));
    MoveTo(0, 0);
    FHeader.Create(Hwnd(), 0, 0, 750, 75, Rgb(0x1565C0));
    FPageStrip.Create(FHeader.Hwnd(), 10, 50, 495, 25, L"BtnPg_1");
    FClose.Create(FHeader.Hwnd(), 723, 15, 14, 14, L"BTN_CLOSE", L"");
    // Ends the GetMessageW loop in wWinMain, which then destroys the dialogs and returns 0.
    FClose.OnClick = [this] { PostQuitMessage(0); };
    FMin.Create(FHeader.Hwnd(), 703, 15, 14, 14, L"BTN_MIN", L"");
    FPages.Create(Hwnd(), 1, 75, 748, 460, L"PgControl");
    TPanel& page = FPages.AddPage(L"TabSheet1", Rgb(0xF5F8FA));
    // Parent of every control on the single page.
    HWND p = page.Hwnd();

    FStatus.Create(p, 20, 15, 64, 64, L"status_yellow");
    FTitle.Create(p, 100, 15, 400, 24, T(L"strrsOutOfDateDriversFound") + L" 3");
    TFontSpec title;
    title.Points = 13;
    title.Bold = true;
    FTitle.SetFont(title);
    FTitle.SetColor(Rgb(0x1565C0));
    FHint.Create(p, 100, 45, 600, 20, T(L"strrsSystemNotScanned"));
    FLink.Create(p, 100, 68, 300, 18, T(L"strrsCheckingForANewVersion"));
    FLink.SetLink(true);
    FLink.SetColor(Rgb(0x1565C0));

    FScan.Create(p, 480, 20, 250, 40, L"btn_250_40_green", T(L"strrsInstallUpdateDriver"));
    FButtons[0].Create(p, 20, 100, 100, 30, L"btn_100_30_blue", lang::Msg(L"strrsError"));
    FButtons[1].Create(p, 130, 100, 100, 30, L"btn_100_30_blue", lang::Msg(L"strrsWarning"));
    FButtons[2].Create(p, 240, 100, 100, 30, L"btn_100_30_blue", lang::Msg(L"strrsInformation"));
    // Takes its caption from the About form's own Caption text, so the button reads like the
    // dialog title.
    FButtons[3].Create(p, 350, 100, 200, 30, L"btn_200_30_blue", lang::Text(L"TAboutForm", L"Caption"));
    FButtons[0].OnClick = [] { ShowCommonError(T(L"strrsNeedInternet")); };
    FButtons[1].OnClick = [] { ShowCommonWarning(T(L"strrsNeedInternet")); };
    FButtons[2].OnClick = [] { ShowCommonInfo(T(L"strrsDrvInstallComplete")); };
    // Covers the gallery with the wait window for as long as ShowModal runs, and closes it once
    // the About form returns.
    FButtons[3].OnClick = [this] {
      ShowWait(Hwnd(), false);
      About().ShowModal();
      CloseWait();
    };

    FCheck[0].Create(p, 20, 145, 330, 20, T(L"strrsBackupDrivers"));
    FCheck[0].SetChecked(true);
    FCheck[1].Create(p, 20, 170, 330, 20, T(L"strrsCreateRestorePoint"));
    FEdit.Create(p, 380, 145, 200, 24, L"proxy.example.test");
    FEdit.SetBorderColor(Rgb(0xD0D0D0));
    FCombo.Create(p, 590, 145, 140, 24);
    FCombo.SetBorderColor(Rgb(0x1565C0));
    FCombo.SetItems({T(L"strrsHigh"), T(L"strrsMedium"), T(L"strrsLow")});
    FCombo.SetItemIndex(1);

    FGaugeMain.Create(p, 20, 205, 708, 22);
    FGaugeMain.SetTextures(LoadGifResource(L"TS5PROG_MAIN"), LoadGifResource(L"TS5PROG_BG"));
    FGaugeMain.SetValue(62);
    FGaugeBusy.Create(p, 20, 235, 708, 22);
    FGaugeBusy.SetTextures(LoadGifResource(L"TS5PROG_YELLOW"), LoadGifResource(L"TS5PROG_BG"));
    // The format keeps %d for the value and %% for a literal percent sign, so at value 35 it would
    // show the search text followed by 35%.
    FGaugeBusy.SetTextFormat(T(L"strrsSearchingDriver") + L" %d%%");
    FGaugeBusy.SetValue(35);

    FGrid.Create(p, 0, 270, 746, 188, L"ts6SgDrvList");
    FGrid.SetColCount(4);
    // 216 is 51 + 152 + 13, so the four widths add up to exactly 746, the grid's width, and column
    // 1 takes the rest (530).
    const int widths[] = {51, 746 - 216, 152, 13};
    for (int c = 0; c < 4; ++c) FGrid.SetColWidth(c, widths[c]);
    FGrid.SetRowHeight(60);
    FGrid.SetRowCount(4);
    const wchar_t* names[] = {L"Intel(R) HD Graphics 620", L"Realtek PCIe GbE Family Controller",
                              L"Conexant SmartAudio HD", L"Synaptics Pointing Device"};
    // The names sit in column 0 only as data: DrawCell reads them from there and writes them in
    // column 1, while column 0 itself gets only the row background.
    for (int r = 0; r < 4; ++r) FGrid.SetCellText(0, r, names[r]);
    // Loaded once here, so DrawCell doesn't read resources for each cell it paints.
    FRowBack = LoadGifResource(L"bg_step3_table_drv");
    FRowButton = LoadPngResource(L"btn_150_24_green_na");
    // The last flag is ignored, so every cell is drawn the same way whatever its state.
    FGrid.OnDrawCell = [this](HDC dc, int col, int row, const RECT& r, bool) { DrawCell(dc, col, row, r); };

    FFooter.Create(Hwnd(), 0, 535, 750, 50, Rgb(0xFFFFFF));
    FLangButton.Create(FFooter.Hwnd(), 500, 12, 38, 20, L"btn_flags_closed_na");
    // The flag picture is chosen by the language number; for language 17 it is flag_17.
    FFlag.Create(FLangButton.Hwnd(), 4, 1, 24, 18, L"flag_" + std::to_wstring(lang::ActiveLanguage()));
    FLangButton.OnClick = [this] { OpenChooser(); };
    FFlag.OnClick = [this] { OpenChooser(); };
    FAboutLink.Create(FFooter.Hwnd(), 550, 14, 190, 18, lang::Text(L"TAboutForm", L"Caption"));
    FAboutLink.SetLink(true);
    FAboutLink.SetColor(Rgb(0x1565C0));
    // Shares the About button's handler, so both open the same About form.
    FAboutLink.OnClick = FButtons[3].OnClick;
  }

  // Created on first call and kept for the life of the gallery, so the button, the footer link and
  // SaveAll all use one instance.
  TAboutForm& About() {
    if (!FAbout) FAbout = std::make_unique<TAboutForm>(Hwnd(), L"http://zelmarine.example/", L"1.0.0", L"");
    return *FAbout;
  }

  // Hooks OnLeave when it creates the chooser. OnLeave undoes OpenChooser by showing the language
  // button again, and reloads the flag for whatever language is now active.
  TSetLangForm& Chooser() {
    if (!FChooser) {
      FChooser = std::make_unique<TSetLangForm>(Hwnd());
      FChooser->OnLeave = [this] {
        FLangButton.Show(true);
        FFlag.LoadPicture(L"flag_" + std::to_wstring(lang::ActiveLanguage()));
      };
    }
    return *FChooser;
  }

  // Shows the chooser over the language button's screen rectangle, then hides the button until
  // OnLeave shows it again.
  void OpenChooser() {
    RECT r;
    GetWindowRect(FLangButton.Hwnd(), &r);
    Chooser().ShowAt(r);
    FLangButton.Show(false);
  }

 private:
  // Every cell first gets the row background, stretched to the cell's width at the picture's own
  // height (0 when it is empty). Column 1 then gets three text lines at 7, 23 and 37 pixels down,
  // column 2 a button with a caption, and columns 0 and 3 nothing more.
  void DrawCell(HDC dc, int col, int row, const RECT& r) {
    FRowBack.Draw(dc, r.left, r.top, r.right - r.left, FRowBack.Empty() ? 0 : FRowBack.Height());
    SetBkMode(dc, TRANSPARENT);
    if (col == 1) {
      TFontSpec spec;
      spec.Points = 10;
      TGdiObject big = CreateUiFont(spec);
      spec.Points = 8;
      TGdiObject small = CreateUiFont(spec);
      TSelectObject select(dc, big.Get());
      SetTextColor(dc, Rgb(0xF51607));
      const std::wstring& name = FGrid.Cell(0, row).Text;
      TextOutW(dc, r.left + 11, r.top + 7, name.c_str(), static_cast<int>(name.size()));
      SelectObject(dc, small.Get());
      SetTextColor(dc, RGB(0, 0, 0));
      std::wstring line = T(L"strrsCategory") + L" Display";
      TextOutW(dc, r.left + 11, r.top + 23, line.c_str(), static_cast<int>(line.size()));
      line = T(L"strrsInstalledVersion") + L" 26.20.100.7262 (2019-10-01) " + T(L"strrsUpdateToVersion") +
             L" 31.0.101.2115 (2023-02-14)";
      TextOutW(dc, r.left + 11, r.top + 37, line.c_str(), static_cast<int>(line.size()));
      // Takes the small font out of the DC before the scoped font objects are destroyed.
      SelectObject(dc, GetStockObject(SYSTEM_FONT));
    } else if (col == 2) {
      FRowButton.Draw(dc, r.left, r.top + 18);
      TFontSpec spec;
      spec.Points = 8;
      TGdiObject font = CreateUiFont(spec);
      TSelectObject select(dc, font.Get());
      SetTextColor(dc, RGB(255, 255, 255));
      // A 150 x 24 rectangle, 18 pixels below the cell top where the button picture was drawn, so
      // the caption is centred on it.
      RECT t{r.left, r.top + 18, r.left + 150, r.top + 42};
      std::wstring caption = T(L"strrsInstallUpdateDriver");
      DrawTextW(dc, caption.c_str(), -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
  }

  TPanel FHeader;
  TPictureBox FPageStrip;
  TSkinButton FClose, FMin;
  TPageControl FPages;
  TPictureBox FStatus;
  TLabel FTitle, FHint, FLink, FAboutLink;
  TSkinButton FScan;
  TSkinButton FButtons[4];
  TCheckBox FCheck[2];
  TEdit FEdit;
  TComboBox FCombo;
  TGauge FGaugeMain, FGaugeBusy;
  TStringGrid FGrid;
  TPicture FRowBack, FRowButton;
  TPanel FFooter;
  TPictureBox FLangButton, FFlag;
  std::unique_ptr<TAboutForm> FAbout;
  std::unique_ptr<TSetLangForm> FChooser;
};

// Dispatches every pending message, then sleeps 5 ms, until at least ms milliseconds have passed.
// The do-while makes at least one pass even for 0, and the unsigned subtraction still works when
// the tick count wraps.
void Pump(DWORD ms) {
  const DWORD start = GetTickCount();
  do {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  } while (GetTickCount() - start < ms);
}

bool Save(HWND window, const std::wstring& out, const std::wstring& code, const wchar_t* what) {
  // Above the windows of tests running beside it on the same display.
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Repaints the window and its children now, then lets queued messages run for 150 ms before the
  // capture. The capture copies the screen, so anything still unpainted or overlapping would end
  // up in the PNG.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump(150);
  // The file name is built from the language code and the shot, for example
  // out\gallery-ja17-widgets.png.
  return test::SavePng(test::CaptureWindow(window), out + L"\\gallery-" + code + L"-" + what + L".png");
}

// Saves eight shots in a fixed order: the widgets, the four message variants, About, the wait
// window and the chooser. Returns how many of them failed to save, from 0 to 8.
int SaveAll(TGalleryForm& gallery, const std::wstring& out, const std::wstring& code) {
  int failures = 0;
  ShowWindow(gallery.Hwnd(), SW_SHOW);
  failures += !Save(gallery.Hwnd(), out, code, L"widgets");

  using V = TInfoForm::TVariant;
  struct {
    V Variant;
    const wchar_t* What;
    const wchar_t* Message;
  } dialogs[] = {{V::Error, L"error", L"strrsNeedInternet"},
                 {V::Warning, L"warning", L"strrsAreSureCancellInstall"},
                 {V::Info, L"info", L"strrsDrvInstallComplete"},
                 {V::RebootPrompt, L"reboot", L"strrsNeedRebootDialog"}};
  for (const auto& d : dialogs) {
    // The same message form is reused for each variant. Full opacity is set before showing it, so
    // the capture doesn't depend on whatever opacity the form had. SW_SHOWNOACTIVATE leaves the
    // focus where it was.
    TInfoForm& form = InfoForm();
    form.Prepare(d.Variant, lang::Msg(d.Message));
    SetOpacity(form.Hwnd(), 255);
    ShowWindow(form.Hwnd(), SW_SHOWNOACTIVATE);
    failures += !Save(form.Hwnd(), out, code, d.What);
    ShowWindow(form.Hwnd(), SW_HIDE);
  }

  TAboutForm& about = gallery.About();
  about.Prepare();
  SetOpacity(about.Hwnd(), 255);
  ShowWindow(about.Hwnd(), SW_SHOWNOACTIVATE);
  failures += !Save(about.Hwnd(), out, code, L"about");
  ShowWindow(about.Hwnd(), SW_HIDE);

  // The wait window is saved through the gallery's rectangle: it covers the gallery, and the
  // capture takes what the screen shows there.
  ShowWait(gallery.Hwnd(), true);
  CloseWait();  // runs the fade to its end: the covered window as a modal window sees it
  ShowWindow(WaitForm().Hwnd(), SW_SHOWNOACTIVATE);
  failures += !Save(gallery.Hwnd(), out, code, L"wait");
  ShowWindow(WaitForm().Hwnd(), SW_HIDE);

  gallery.OpenChooser();
  // Gives the chooser 100 ms of messages to appear before it is repainted and captured.
  Pump(100);
  RECT all;
  GetWindowRect(gallery.Hwnd(), &all);
  RedrawWindow(gallery.Chooser().Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  failures += !Save(gallery.Chooser().Hwnd(), out, code, L"chooser");
  return failures;
}

}  // namespace
}  // namespace zel::ui

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace zel;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  int language = 1;
  std::wstring out;
  // Takes options only as pairs. A flag with no value after it is ignored, and unknown words are
  // skipped one at a time. The language defaults to 1.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::wstring(argv[i]) == L"--lang") language = _wtoi(argv[++i]);
    else if (std::wstring(argv[i]) == L"--out") out = argv[++i];
  }
  LocalFree(argv);
  // Exit code 2 means the languages could not be loaded or the number was rejected; later, 1 means
  // at least one shot failed to save.
  if (!test::LoadBuiltLanguages() || !lang::SetActiveLanguage(language)) return 2;
  ui::TGalleryForm gallery;
  ui::SetDialogOwner(gallery.Hwnd());
  if (!out.empty()) {
    // Pictures the gallery asks for but the program lacks are named in this log.
    SetDebugLogFile(out + L"\\gallery-debug.log");
    SetDebugMode(true);
    // Languages are numbered from 1, so language n sits at index n - 1. This index is only reached
    // after SetActiveLanguage has accepted the number.
    const auto& info = lang::Languages()[static_cast<size_t>(language - 1)];
    const int failures = ui::SaveAll(gallery, out, info.Code + std::to_wstring(language));
    // Destroys the dialogs and the wait form while the gallery that owns them still exists; the
    // gallery is destroyed only when the function returns.
    ui::DestroyDialogs();
    ui::DestroyWaitForm();
    return failures == 0 ? 0 : 1;
  }
  ShowWindow(gallery.Hwnd(), SW_SHOW);
  MSG msg;
  // Stops on WM_QUIT, where GetMessageW returns 0, and also on an error return of -1.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  ui::DestroyDialogs();
  ui::DestroyWaitForm();
  return 0;
}
