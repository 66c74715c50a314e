// The pages of the main window and the page flow: the overview, the scanning page (the scan
// engine's view), the results, the empty frames of the other pages, the page strip, and what
// happens when a worker ends.
#include <algorithm>

#include "core/DebugLog.h"
#include "core/win/Error.h"

#include "core/Settings.h"
#include "core/text/LocalStamp.h"
#include "service/DevListFile.h"
#include "scan/HiddenOffers.h"
#include "scan/SavedDrvList.h"
#include "service/PacketPipeline.h"
#include "service/RegList.h"
#include "ui/dialogs/InfoForm.h"
#include "ui/dialogs/WaitForm.h"
#include "ui/lang/Lang.h"
#include "ui/main/MainForm.h"
#include "ui/main/SplashForm.h"

namespace zel::ui {

namespace {

constexpr COLORREF kBlue = Rgb(0x1565C0);
constexpr COLORREF kGrey = Rgb(0xA0A0A0);

void Title(TLabel& l, HWND parent, int x, int y, int w) {
  l.Create(parent, x, y, w, 26, L"");
  TFontSpec f;
  f.Points = 13;
  f.Bold = true;
  l.SetFont(f);
  l.SetColor(kBlue);
}

// The system's long date and time formats, as the overview shows the last scan.
std::wstring LongDateTimeText(TDateTime when) {
  // Days since 30 December 1899 to a SYSTEMTIME through the file time scale.
  const double kEpochDiffDays = 109205.0;  // 1601-01-01 to 1899-12-30
  ULONGLONG ticks = static_cast<ULONGLONG>((when + kEpochDiffDays) * 864000000000.0);
  FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(&ft, &st)) return L"";
  wchar_t date[128] = L"", time[64] = L"";
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_LONGDATE, &st, nullptr, date, 128);
  GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, time, 64);
  return std::wstring(date) + L" " + time;
}

// The worker reached the step where the answer's header is taken over ("24" and later).
bool AnswerHeaderRead(const TScanThread& t) { return _wtoi(t.ErrLevel.c_str()) >= 24; }

}  // namespace

void TMainForm::BuildPages() {
  PgControl.Create(Hwnd(), 1, 75, 748, 460, L"PgControl");
  TPanel& p1 = PgControl.AddPage(L"TabSheet1", Rgb(0xF5F8FA));
  const wchar_t* const names[4] = {L"TabSheet7", L"TabSheet2", L"TabSheet3", L"TabSheet8"};
  TPanel* pages[4];
  for (int i = 0; i < 4; ++i) {
    pages[i] = &PgControl.AddPage(names[i], Rgb(0xF5F8FA));
    Title(FPageTitles[i], pages[i]->Hwnd(), 30, 20, 690);
  }
  BuildRequestPage(*pages[0]);
  BuildBackupPage(*pages[1]);
  BuildToolsPage(*pages[2]);
  BuildSettingsPage(*pages[3]);
  UpdPgControl.Create(p1.Hwnd(), 0, 0, 748, 460, L"UpdPgControl");
  BuildOverview(UpdPgControl.AddPage(L"TabSheet4", Rgb(0xF5F8FA)));
  BuildScanning(UpdPgControl.AddPage(L"TabSheet5", Rgb(0xF5F8FA)));
  BuildResults(UpdPgControl.AddPage(L"TabSheet6", Rgb(0xF5F8FA)));
}

void TMainForm::BuildOverview(TPanel& page) {
  HWND p = page.Hwnd();
  Title(ts4LabelTitle1, p, 30, 20, 420);
  Title(ts4LabelTitle2, p, 490, 20, 240);
  for (int i = 0; i < 7; ++i) {
    FFactNames[i].Create(p, 30, 62 + i * 26, 115, 20, L"");
    FFactNames[i].SetColor(Rgb(0x606870));
    FFactValues[i].Create(p, 150, 62 + i * 26, 320, 20, L"");
    TFontSpec f;
    f.Points = 9;
    FFactValues[i].SetFont(f);
    FFactValues[i].SetColor(Rgb(0x1E1E1E));
  }
  ts4ImStatus.Create(p, 562, 56, 96, 96);
  ts4LabelLastScan.Create(p, 490, 162, 250, 60, L"");
  ts4LabelLastScan.SetWordWrap(true);
  ts4LabelLastScan.SetAlign(TAlign::Center);
  ts4LabelLastScanDate.Create(p, 490, 184, 250, 18, L"");
  ts4LabelLastScanDate.SetAlign(TAlign::Center);
  ts4LabelOutdated.Create(p, 490, 210, 170, 18, L"");
  ts4LabelOutdated.SetAlign(TAlign::Right);
  ts4LabelOutdatedCount.Create(p, 666, 208, 70, 22, L"");
  TFontSpec big;
  big.Points = 11;
  big.Bold = true;
  ts4LabelOutdatedCount.SetFont(big);
  ts4LabelOutdatedCount.SetColor(Rgb(0xF51607));
  ts4LabelHint.Create(p, 30, 262, 690, 40, L"");
  ts4LabelHint.SetWordWrap(true);
  ts4LabelHint.SetColor(Rgb(0xC05000));
  ts4BtnScanNow.Create(p, 249, 360, 250, 40, L"btn_250_40_green", L"");
  ts4BtnScanNow.OnClick = [this] {
    FSilentScanned = true;
    CurrPg = 1;
    CurrSubPg = 2;
    SetActivePage(1, 2, true);
  };
}

void TMainForm::BuildScanning(TPanel& page) {
  HWND p = page.Hwnd();
  Title(ts5LabelTitle, p, 4, 4, 400);
  ts5LabelInfo.Create(p, 410, 10, 334, 18, L"");
  ts5LabelInfo.SetAlign(TAlign::Right);
  ts5LabelInfo.SetColor(Rgb(0x606870));
  ts5LabelStatus.Create(p, 4, 30, 740, 16, L"");
  ts5Gauge1.Create(p, 4, 50, 740, 20);
  ts5Gauge2.Create(p, 4, 76, 740, 20);
  ts5GridHead.Create(p, 4, 100, 740, 24, L"bg_step2_table_head");
  ts5LabelClass.Create(ts5GridHead.Hwnd(), 61, 4, 300, 16, L"");
  ts5LabelClass.SetColor(Rgb(0x404850));
  ts5LabelCount.Create(ts5GridHead.Hwnd(), 499, 4, 241, 16, L"");
  ts5LabelCount.SetAlign(TAlign::Center);
  ts5LabelCount.SetColor(Rgb(0x404850));
  ts5sgGuidList.Create(p, 4, 124, 740, 336, L"ts5sgGuidList");
  ts5sgGuidList.SetBackground(Rgb(0xF5F8FA));
  ts5sgGuidList.SetRowHeight(42);
  ts5sgGuidList.SetVScrollVisible(true);
  ts5sgGuidList.OnDrawCell = [this](HDC dc, int col, int row, const RECT& r, bool) { DrawClassCell(dc, col, row, r); };
}

void TMainForm::BuildResults(TPanel& page) {
  HWND p = page.Hwnd();
  Title(ts6LabelCount, p, 10, 22, 460);
  ts6LabelBack.Create(p, 10, 60, 300, 18, L"");
  ts6LabelBack.SetLink(true);
  ts6LabelBack.SetColor(kBlue);
  ts6LabelBack.OnClick = [this] {
    CurrPg = 1;
    CurrSubPg = 1;
    SetActivePage(1, 1, false);
  };
  ts6BtnUpdateNow.Create(p, 488, 26, 250, 40, L"btn_250_40_green", L"");
  ts6BtnUpdateNow.OnClick = [this] { DoInstallDriver(L""); };
  ts6LabelNote.Create(p, 10, 110, 728, 40, L"");
  ts6LabelNote.SetWordWrap(true);
  ts6LabelNote.SetColor(Rgb(0xC05000));
  ts6LabelNote.Show(false);
  ts6SgDrvList.Create(p, 0, 100, 748, 360, L"ts6SgDrvList");
  ts6SgDrvList.SetBackground(Rgb(0xF5F8FA));
  ts6SgDrvList.SetRowHeight(60);
  ts6SgDrvList.OnDrawCell = [this](HDC dc, int col, int row, const RECT& r, bool) { DrawDrvCell(dc, col, row, r); };
  ts6SgDrvList.OnMouseMove = [this](int x, int y) { DrvGridMouseMove(x, y); };
  ts6SgDrvList.OnMouseUp = [this](int x, int y, UINT) { DrvGridMouseUp(x, y); };
  ts6SgDrvList.OnMouseWheel = [this](int delta) { DrvGridWheel(delta); };
  ts6SgDrvList.OnTopRowChanged = [this] {
    for (int r = 0; r < ts6SgDrvList.RowCount(); ++r)
      if (ts6SgDrvList.Cell(2, r).Object) {
        ts6SgDrvList.SetCellObject(2, r, 0);
        ts6SgDrvList.InvalidateCell(2, r);
      }
  };
}

void TMainForm::SetPageStrip(int page) {
  std::wstring name;
  if (PgHeadInact) name = L"BtnPg_1_na";
  else if (RegNum != 0) name = L"BtnPg_" + std::to_wstring(page) + L"_a" + std::to_wstring(RegNum);
  else name = L"BtnPg_" + std::to_wstring(page);
  if (name == ImPageHeadCurName) return;
  ImPageHeadCurName = name;
  FPageStrip.LoadPicture(name);
}

int TMainForm::MouseToRegNum(int x, int y) const {
  if (CurrPg < 1 || CurrPg > 4) return 0;
  for (int k = 1; k <= 4; ++k) {
    const TRegion& r = PgHeadRegs[CurrPg][k];
    if (r.IsValid() && PtInRegion(r.Get(), x, y)) return k;
  }
  return 0;
}

void TMainForm::HeaderMouseMove(int x, int y) {
  if (PgHeadInact) return;
  RegNum = MouseToRegNum(x, y);
  SetPageStrip(CurrPg);
}

void TMainForm::HeaderClick() {
  // The settings page leaves only through OK or Cancel.
  if (PgHeadInact || RegNum == 0 || ShownPage() == 5) return;
  int page = RegNum;
  bool init = !FPageShown[page];
  CurrPg = page;
  RegNum = 0;
  SetActivePage(page, CurrSubPg, init);
}

void TMainForm::ts4SetSysStatusImage(int status) {
  static const wchar_t* const names[] = {L"status_red", L"status_yellow", L"status_green"};
  if (status >= 1 && status <= 3) ts4ImStatus.LoadPicture(names[status - 1]);
}

void TMainForm::FillOverview() {
  const std::wstring facts[7] = {FInfo.CompManuf, FInfo.CompModel, FInfo.CPUName, FInfo.MBProdName,
                                 FInfo.PhysMem, FInfo.WindowsTypeEx.FullName, std::to_wstring(FDrvList.Count())};
  for (int i = 0; i < 7; ++i) FFactValues[i].SetText(facts[i].empty() ? L"-" : facts[i]);
  bool scanned = FSettings.LastScanDatei != 0;
  TFontSpec f;
  f.Bold = scanned;
  ts4LabelLastScan.SetFont(f);
  if (scanned) {
    ts4LabelLastScan.SetText(lang::Text(L"TMainForm", L"ts4LabelLastScan.Caption"));
    ts4LabelLastScanDate.SetText(LongDateTimeText(FSettings.LastScanDatei));
    ts4LabelOutdatedCount.SetText(std::to_wstring(FSettings.odDrivers));
  } else {
    ts4LabelLastScan.SetText(lang::Msg(L"strrsSystemNotScanned") + L"\r\n\r\n" +
                             lang::Text(L"TMainForm", L"ts4Label119.Caption"));
  }
  ts4LabelLastScan.SetBounds(490, 162, 250, scanned ? 20 : 90);
  ts4LabelLastScanDate.Show(scanned);
  ts4LabelOutdated.Show(scanned);
  ts4LabelOutdatedCount.Show(scanned);
  ts4LabelHint.Show(scanned && FSettings.odDrivers != 0);
  int status = !scanned ? 1 : FSettings.odDrivers == 0 ? 3 : FSettings.odDrivers <= 5 ? 2 : 1;
  ts4SetSysStatusImage(status);
}

void TMainForm::SetActivePage(int page, int subPage, bool init) {
  if (page < 1 || page > 5) return;
  FPageShown[page] = true;
  FPageStrip.Show(page != 5);
  for (int i = 0; i < 4; ++i) {
    PgHeadLabel[i].Show(page != 5);
    PgHeadLabel[i].SetColor(i + 1 == page ? RGB(0, 0, 0) : RGB(255, 255, 255));
  }
  if (page != 5) SetPageStrip(page);
  if (page == 1) {
    DebugLog(L"Extract resources for PgNum=1");
    if (subPage == 1) {
      FillOverview();
    } else if (subPage == 2) {
      // A second scan never starts over a running worker; the page stays as it is.
      if (FScanThreadWork) return;
      if (!FEnv.Switches.Ot && RestoredFromTray) ShowMainForm();
      EnableWindow(BtnLbSettings.Hwnd(), FALSE);
      BtnLbSettings.SetColor(kGrey);
      PgHeadInact = true;
      for (int i = 1; i < 4; ++i) PgHeadLabel[i].SetColor(kGrey);
      SetPageStrip(1);
      ts5sgGuidList.SetColCount(2);
      ts5sgGuidList.SetColWidth(0, 499);
      ts5sgGuidList.SetColWidth(1, 249);
      ts5sgGuidList.SetRowCount(0);
      for (TGauge* g : {&ts5Gauge1, &ts5Gauge2}) {
        g->SetValue(0);
        g->SetTextFormat(L"%d%%");
        g->SetTextures(LoadGifResource(L"TS5PROG_MAIN"), LoadGifResource(L"TS5PROG_BG"));
      }
      FCurrProgBg = false;
      StartScan();
    } else if (subPage == 3) {
      if (FSettings.odDrivers > 0) {
        if (!FEnv.Switches.Ot && RestoredFromTray) ShowMainForm();
        else if (!RestoredFromTray)
          FTray.ShowBalloon(lang::Msg(L"strrsWarning"), ts6LabelCount.Text());
      }
      ts6BtnUpdateNow.Reset();
      BtnLbSettings.SetColor(Rgb(0x1565C0));
      Fillts6sgDrvList();
      // Above the empty grid, so the grid cannot cover it.
      ts6LabelNote.Show(FNoSavedList);
      if (FNoSavedList) SetWindowPos(ts6LabelNote.Hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    UpdPgControl.SetActivePage(subPage - 1);
  } else if (page == 3) {
    DebugLog(L"Init content: " + std::to_wstring(init ? 1 : 0));
    DebugLog(L"DevListEmpty: " + std::to_wstring(DevListEmpty ? 1 : 0));
    if (DevListEmpty && !FScanThreadWork) StartWorker(TScanThread::kBuildDevList);
    ShowBackupPage(init);
  } else if (page == 2) {
    ShowRequestPage(init);
  } else if (page == 4) {
    ShowToolsPage(init);
  } else if (page == 5) {
    ShowSettingsPage(init);
  }
  static const int kPageIndex[6] = {0, 0, 1, 2, 3, 4};
  PgControl.SetActivePage(kPageIndex[page]);
  if (page == 1 && subPage == 3) SetFocus(ts6SgDrvList.Hwnd());
}

bool TMainForm::StartWorker(const std::wstring& act) {
  // One worker at a time writes the device and class lists.
  if (FScanThreadWork || FExiting) return false;
  FClassIcons.clear();
  TScanEnv env;
  env.DrvList = &FDrvList;
  env.GuidList = &FGuidList;
  env.Settings = &FSettings;
  env.Vars = &FVars;
  env.SysInfo = &FInfo;
  env.Packet = PacketEnvFrom(FVars);
  env.Installed = InstalledListEnv(FSettings, FVars);
  env.Store = FStore;
  int id = lang::ActiveLanguage();
  const auto& langs = lang::Languages();
  env.IfaceLang = id >= 1 && id <= static_cast<int>(langs.size()) ? langs[id - 1].Name : L"English (US)";
  env.FirstRun = FirstRun;
  auto* worker = new TScanThread(std::move(env), *this);
  worker->ThreadAct = act;
  worker->SilentScan = act.empty() && FEnv.Switches.Ss && !FSilentScanned;
  worker->OnTerminate = [this, act](TWorkerThread& w) {
    TScanThread& t = static_cast<TScanThread&>(w);
    if (act == TScanThread::kCalcCount) CountDone(t);
    else if (act == TScanThread::kBuildDevList) DevListThreadDone(t);
    else ScanThreadDone(t);
  };
  FScanThreadWork = true;
  ++FListGeneration;
  // The link lets go of the worker before its handler runs: a handler may start the next one.
  FScanLink.Start(worker);
  return true;
}

void TMainForm::StartScan() { StartWorker(L""); }

void TMainForm::Start() {
  FSettings.Elevated = Distrusted();
  FSplash = std::make_unique<TSplashForm>();
  DevListEmpty = true;
  DebugLog(L"Referer=" + FSettings.Partner);
  if (!FEnv.Switches.Ot) {
    FSplash->Show(true);
    UpdateWindow(FSplash->Hwnd());
  }
  DebugLog(L"Starting calcount thread");
  StartWorker(TScanThread::kCalcCount);
  // An unseen scan between five and ten minutes after start (armed once the count is done).
  srand(GetTickCount());
  FAutoScanInterval = 300000 + static_cast<UINT>(rand() % 300) * 1000;
}

void TMainForm::CountDone(TScanThread& t) {
  FScanThreadWork = false;
  FCountDone = true;
  if (FExiting) return;
  FFlag.LoadPicture(L"flag_" + std::to_wstring(lang::ActiveLanguage()));
  // A count that raised still leads to the overview and closes the splash window.
  bool ok = t.Success && t.FatalError.empty();
  if (!ok) DebugLog(L"Device count failed at step " + t.ErrLevel + L": " + t.FatalError);
  else DevListEmpty = false;
  if (FSplash) FSplash->ShowCount(FDrvList.Count());
  TStartPlan plan = DecideStartPlan(FEnv.Switches, ok);
  CurrPg = plan.Page;
  CurrSubPg = plan.SubPage;
  if (plan.AutoScanTimer) SetTimer(Hwnd(), kAutoScanTimer, FAutoScanInterval, nullptr);
  int offers = 0;
  // Elevated, the hand-over's saved list is the user's file: a scan of our own replaces it.
  const bool handOver = plan.AutoInstallTimer && Distrusted();
  if (plan.MergeSavedList && !handOver) {
    // A saved list that is missing or unreadable leaves the results empty; the start goes on,
    // and the results page says why it is empty.
    const std::wstring saved = FVars.PTmpDir + L"\\devlist.xml";
    FNoSavedList = GetFileAttributesW(saved.c_str()) == INVALID_FILE_ATTRIBUTES;
    try {
      if (!FNoSavedList) MergeSavedDrvList(FDrvList, FGuidList, saved);
    } catch (const std::exception& e) {
      FNoSavedList = true;
      DebugLog(L"Saved device list not read: " + ExceptionText(e));
    } catch (...) {
      FNoSavedList = true;
      DebugLog(L"Saved device list not read");
    }
    SortDrvListByInstOrder(FDrvList);
    // A copy of the merged list for a look afterwards. An elevated run writes nothing by name
    // into the user's folder, where a planted link could lead the write anywhere.
    if (!Distrusted()) {
      try {
        SaveDevListXML(FDrvList, false, FVars.PTmpDir + L"\\devlist_autorun.xml");
      } catch (...) {
        DebugLog(L"devlist_autorun.xml not written");
      }
    }
    // The saved list does not carry the hidden mark: hidden offers are neither shown nor counted.
    offers = RecountOffers();
  }
  DebugLog(L"  TMainForm Commandline flag ai=" + std::to_wstring(FEnv.Switches.Ai ? 1 : 0));
  DebugLog(L"  TMainForm Commandline flag lr=" + std::to_wstring(FEnv.Switches.Lr ? 1 : 0));
  // Nothing to install without saved offers: the install schedule is not armed.
  // An install scheduled by another account (or for a device the list lacks) is not run: the
  // results page says so instead.
  if (handOver && BeginElevatedHandOver()) {
    CurrPg = 1;
    CurrSubPg = 2;
  }
  const bool scheduled = plan.AutoInstallTimer && !handOver && CheckScheduledInstall();
  ts6LabelNote.SetText(lang::Msg(FResultsNoteId));
  if (scheduled && offers > 0) SetTimer(Hwnd(), kAutoDrvInstallTimer, 1000, nullptr);
  else if (plan.AutoInstallTimer && !handOver) DebugLog(L"  TMainForm no saved offers: nothing to install");
  if (plan.AutoBackupTimer) SetTimer(Hwnd(), kAutoBackupTimer, 1000, nullptr);
  DebugLog(L"Set up active page");
  if (plan.ShowWindow) ShowMainForm();
  SetActivePage(CurrPg, CurrSubPg, true);

  DebugLog(L"Set up active page success");
  if (FNoSavedList && !RestoredFromTray) FTray.ShowBalloon(lang::Msg(L"strrsWarning"), ts6LabelNote.Text());
  if (FSplash) FSplash.reset();
}

int TMainForm::RecountOffers() {
  MarkHiddenOffers(FDrvList, THiddenOffers(FStore));
  int offers = 0;
  for (const TDrvRec& d : FDrvList)
    if (!d.nDriverDate.empty() && !d.Hidden) ++offers;
  FSettings.odDrivers = offers;
  ts6LabelCount.SetText(lang::Msg(L"strrsOutOfDateDriversFound") + L" " + std::to_wstring(offers));
  return offers;
}

void TMainForm::ScanThreadDone(TScanThread& t) {
  FScanThreadWork = false;
  PgHeadInact = false;
  FSilentScanned = true;
  FNoSavedList = false;
  FResultsNoteId = L"strrsNoSavedResults";
  DevListEmpty = false;
  if (FExiting) return;
  // Whatever was asked meanwhile is answered by the result: the open messages and the About
  // window close with cancel.
  ui::CancelMessages();
  if (FOpenAbout) FOpenAbout->Close();
  StopBusyProgress();
  EnableWindow(BtnLbSettings.Hwnd(), TRUE);
  BtnLbSettings.SetColor(Rgb(0x1565C0));
  // Every scan that ran its course counts as made, whatever the service answered or whether it
  // could be reached at all: the three-day schedule then waits instead of asking again at each
  // tick. One that raised, or that was stopped from outside (the give-up without network stops
  // it with code 9), did not: no date, no results, and the install report stays for the next.
  const bool raised = !t.FatalError.empty();
  const bool stopped = t.Terminated() && t.ErrCode != 9;
  const bool interrupted = raised || stopped;
  FSettings.tDrivers = FDrvList.Count();
  if (!interrupted) FSettings.LastScanDatei = LocalNowDateTime();
  SortDrvListByShowOrder(FDrvList);
  if (AnswerHeaderRead(t)) TakePhoneSupport(t.ServerAnswHeader);
  ts6LabelCount.SetText(lang::Msg(L"strrsOutOfDateDriversFound") + L" " + std::to_wstring(FSettings.odDrivers));
  const bool visible = !FEnv.Switches.Ot && RestoredFromTray;
  if (!stopped && !t.SilentScan && visible && t.ErrCode != 9 && (t.ErrCode > 0 || raised)) {
    std::wstring message;
    if (t.ErrCode > 0 && !t.ErrMsg.empty()) {
      message = t.ErrMsg + L"\r\n" + lang::Msg(L"strrsErrorCode") + L" " + std::to_wstring(t.ErrCode) + L" (" +
                std::to_wstring(t.ApiIntErrCode) + L")";
    } else {
      message = lang::Msg(L"strrsUnknownError") + L"\r\n" + lang::Msg(L"strrsErrorLevel") + L" " + t.ErrLevel + L"-" +
                std::to_wstring(t.ErrCode);
    }
    // Shown once this handler has returned, so nothing of the ended worker lies under it.
    ui::ShowWait(Hwnd(), false);
    ui::QueueMessage(TInfoForm::TVariant::Error, message, [](int) { ui::CloseWait(); }, t.ErrMsgFull);
  }
  CurrPg = 1;
  // These codes have nothing to show; any other answer (a partial one, code 10, included) shows
  // the offers it counted.
  if (interrupted || t.ErrCode == 6 || t.ErrCode == 9 || t.ErrCode == 103 || t.ErrCode == 111) {
    CurrSubPg = 1;
  } else {
    if (FStore.ReadFlagStr(L"firstresult").empty())
      FStore.WriteFlagStr(L"firstresult", LocalDateTimeText() + L" " + FVars.UTimeZone);
    CurrSubPg = FSettings.odDrivers != 0 ? 3 : 1;
    if (CurrSubPg == 3 && GetFileAttributesW(FVars.InstRepFile.c_str()) != INVALID_FILE_ATTRIBUTES) {
      if (IsDebugMode()) CopyFileW(FVars.InstRepFile.c_str(), (FVars.InstRepFile + L".bkp").c_str(), FALSE);
      DeleteFileW(FVars.InstRepFile.c_str());
    }
  }
  SetActivePage(1, CurrSubPg, true);
  // The elevated hand-over's scan: a failed one installs nothing (the user was told why).
  if (FHandOverScan) {
    FHandOverScan = false;
    if (!interrupted && t.Success && t.ErrCode == 0) FinishElevatedHandOver();
    else FHandOverNamed.clear();
  }
  if (IsDebugMode() && !Distrusted()) {
    try {
      SaveDevListXML(FDrvList, false, FVars.PTmpDir + L"\\devlist_debug.xml");
    } catch (...) {
    }
  }
}

void TMainForm::DevListThreadDone(TScanThread& t) {
  FScanThreadWork = false;
  if (t.Success && t.FatalError.empty()) DevListEmpty = false;
  if (!DevListEmpty && !FExiting) Fillts2sgDevList();
}

// The scanning page as the scan engine sees it.
std::wstring TMainForm::Text(const std::wstring& id) { return lang::Msg(id); }

void TMainForm::ResetScanView(const std::wstring& status) {
  ts5sgGuidList.SetRowCount(0);
  ts5LabelStatus.SetText(status);
}

void TMainForm::AddClassRow(int classPos, const std::wstring& className, const std::wstring& status) {
  int row = ts5sgGuidList.RowCount();
  ts5sgGuidList.SetRowCount(row + 1);
  ts5sgGuidList.SetCellText(0, row, className);
  ts5sgGuidList.SetCellObject(0, row, classPos);
  ts5sgGuidList.SetCellText(1, row, L"0");
  ts5sgGuidList.SetRow(row);
  ts5LabelStatus.SetText(status);
}

void TMainForm::ShowScanProgress(int curPercent, int totPercent, bool showCount, int count) {
  ts5Gauge1.SetValue(curPercent);
  ts5Gauge2.SetValue(totPercent);
  int last = ts5sgGuidList.RowCount() - 1;
  if (showCount && last >= 0) {
    ts5sgGuidList.SetCellText(1, last, std::to_wstring(count));
    ts5sgGuidList.InvalidateCell(1, last);
  }
}

void TMainForm::ShowStatusText(const std::wstring& text) { ts5LabelStatus.SetText(text); }

void TMainForm::StartBusyProgress() {
  ts5Gauge1.SetTextFormat(L"");
  SetTimer(Hwnd(), kProgrTimer, 30, nullptr);
}

void TMainForm::StopBusyProgress() {
  KillTimer(Hwnd(), kProgrTimer);
  if (FCurrProgBg) {
    ts5Gauge1.SwapTextures();
    FCurrProgBg = false;
  }
  ts5Gauge1.SetTextFormat(L"%d%%");
}

void TMainForm::ShowWait() {
  if (IsWindowVisible(Hwnd())) ui::ShowWait(Hwnd(), true);
}

void TMainForm::CloseWait() { ui::CloseWait(); }

bool TMainForm::AskRetry(const std::wstring& text) {
  // Hidden in the tray nobody can answer: give up as Cancel would.
  if (!IsWindowVisible(Hwnd())) return false;
  return ShowCommonWarning(text) != kMrCancel;
}

void TMainForm::AskRetryLater(const std::wstring& text, std::function<void(bool retry)> answer) {
  if (!IsWindowVisible(Hwnd()) || FExiting) {
    answer(false);
    return;
  }
  // The question waits its turn behind any open message; the cover goes with its answer.
  ui::ShowWait(Hwnd(), true);
  ui::QueueMessage(TInfoForm::TVariant::Warning, text, [answer](int result) {
    ui::CloseWait();
    answer(result != kMrCancel);
  });
}

void TMainForm::OpenURL(const std::wstring& url) {
  if (IsWindowVisible(Hwnd())) StartForTheUser(url);
}

void TMainForm::AddClassIcon(TIcon icon) {
  // The class records point at the icon (IconHandle); the grids read it there while it lives.
  if (icon) FClassIcons.push_back(std::move(icon));
}

// The worker's own stop request is what ends the pass (it polls that itself).
bool TMainForm::StopRequested() { return false; }

}  // namespace zel::ui
