// The page flow of the main window: which page is shown, the page strip, starting a scan, the
// scan engine's view onto the scanning page, and what happens when a worker ends.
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
#include "ui/main/ControlIds.h"
#include "ui/main/MainForm.h"
#include "ui/main/SplashForm.h"
#include "ui/widgets/Picture.h"

namespace zel::ui {

namespace {

constexpr COLORREF kGrey = Rgb(0xA0A0A0);

// The worker reached the step where the answer's header is taken over ("24" and later).
bool AnswerHeaderRead(const TScanThread& t) { return _wtoi(t.ErrLevel.c_str()) >= 24; }

}  // namespace

void TMainForm::BuildPages() {
  PgControl.Create(Hwnd(), 1, 75, 748, 460, L"PgControl");
  ids::SetId(PgControl.Hwnd(), ids::kPages);
  TPanel& p1 = PgControl.AddPage(L"TabSheet1", Rgb(0xF5F8FA));
  ids::SetId(p1.Hwnd(), ids::kUpdatesPage);
  const wchar_t* const names[4] = {L"TabSheet7", L"TabSheet2", L"TabSheet3", L"TabSheet8"};
  const int pageIds[4] = {ids::kRequestPage, ids::kBackupPage, ids::kToolsPage, ids::kSettingsPage};
  const TLazyPage lazy[4] = {TLazyPage::Request, TLazyPage::Backup, TLazyPage::Tools, TLazyPage::Settings};
  for (int i = 0; i < 4; ++i) {
    TPanel& page = PgControl.AddPage(names[i], Rgb(0xF5F8FA));
    ids::SetId(page.Hwnd(), pageIds[i]);
    FPagePanels[static_cast<int>(lazy[i])] = &page;
  }
  FRequestPage.OnSend = [this] { ts7BtnRequestClick(); };
  UpdPgControl.Create(p1.Hwnd(), 0, 0, 748, 460, L"UpdPgControl");
  ids::SetId(UpdPgControl.Hwnd(), ids::kSubPages);
  TPanel& overview = UpdPgControl.AddPage(L"TabSheet4", Rgb(0xF5F8FA));
  TPanel& scanning = UpdPgControl.AddPage(L"TabSheet5", Rgb(0xF5F8FA));
  TPanel& results = UpdPgControl.AddPage(L"TabSheet6", Rgb(0xF5F8FA));
  ids::SetId(overview.Hwnd(), ids::kOverviewPage);
  ids::SetId(scanning.Hwnd(), ids::kScanningPage);
  ids::SetId(results.Hwnd(), ids::kResultsPage);
  FPagePanels[static_cast<int>(TLazyPage::Scanning)] = &scanning;
  FPagePanels[static_cast<int>(TLazyPage::Results)] = &results;
  FOverviewPage.Build(overview);
}

void TMainForm::BuildPage(TLazyPage page) {
  const int i = static_cast<int>(page);
  if (FPageBuilt[i] || !FPagePanels[i]) return;
  FPageBuilt[i] = true;
  TPanel& panel = *FPagePanels[i];
  // Built hidden or shown, a page takes the texts of the language active now.
  switch (page) {
    case TLazyPage::Scanning:
      FScanningPage.Build(panel);
      FScanningPage.ApplyTexts();
      break;
    case TLazyPage::Results:
      FResultsPage.Build(panel);
      FResultsPage.ApplyTexts();
      FResultsPage.Note().SetText(lang::Msg(FResultsNoteId));
      break;
    case TLazyPage::Request:
      FRequestPage.Build(panel);
      FRequestPage.ApplyTexts();
      break;
    case TLazyPage::Backup:
      FBackupPage.Build(panel);
      FBackupPage.ApplyTexts();
      break;
    case TLazyPage::Tools:
      FToolsPage.Build(panel);
      FToolsPage.ApplyTexts();
      break;
    case TLazyPage::Settings:
      FSettingsPage.Build(panel);
      FSettingsPage.ApplyTexts();
      break;
    case TLazyPage::Count:
      break;
  }
}

TScanningPage& TMainForm::ScanningPage() {
  BuildPage(TLazyPage::Scanning);
  return FScanningPage;
}

TResultsPage& TMainForm::ResultsPage() {
  BuildPage(TLazyPage::Results);
  return FResultsPage;
}

TRequestPage& TMainForm::RequestPage() {
  BuildPage(TLazyPage::Request);
  return FRequestPage;
}

TBackupPage& TMainForm::BackupPage() {
  BuildPage(TLazyPage::Backup);
  return FBackupPage;
}

TToolsPage& TMainForm::ToolsPage() {
  BuildPage(TLazyPage::Tools);
  return FToolsPage;
}

TSettingsPage& TMainForm::SettingsPage() {
  BuildPage(TLazyPage::Settings);
  return FSettingsPage;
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
  LoadStripRegions();
  RegNum = MouseToRegNum(x, y);
  SetPageStrip(CurrPg);
}

void TMainForm::HeaderClick() {
  // The settings page leaves only through OK or Cancel.
  if (PgHeadInact || RegNum == 0 || PgControl.ActivePage() == 4) return;
  int page = RegNum;
  bool init = !FPageShown[page];
  CurrPg = page;
  RegNum = 0;
  SetActivePage(page, CurrSubPg, init);
}

void TMainForm::SetActivePage(int page, int subPage, bool init) {
  if (page < 1 || page > 5) return;
  if (page != 5) {
    CurrPg = page;
    if (page == 1) CurrSubPg = subPage;
  }
  FPageShown[page] = true;
  FPageStrip.Show(page != 5);
  for (int i = 0; i < 4; ++i) {
    PgHeadLabel[i].Show(page != 5);
    PgHeadLabel[i].SetColor(i + 1 == page ? RGB(0, 0, 0) : RGB(255, 255, 255));
  }
  // While a scan runs only its own page's button stays live on the strip.
  if (PgHeadInact)
    for (int i = 1; i < 4; ++i) PgHeadLabel[i].SetColor(kGrey);
  if (page != 5) SetPageStrip(page);
  if (page == 1) {
    DebugLog(L"Extract resources for PgNum=1");
    if (subPage == 2) BuildPage(TLazyPage::Scanning);
    if (subPage == 1) {
      FOverviewPage.Show();
    } else if (subPage == 3) {
      if (FSettings.odDrivers > 0) {
        if (!FEnv.Switches.Ot && RestoredFromTray) ShowMainForm();
        else if (!RestoredFromTray)
          FTray.ShowBalloon(lang::Msg(L"strrsWarning"), ResultsPage().Count().Text());
      }
      BtnLbSettings.SetColor(Rgb(0x1565C0));
      ResultsPage().Show(FNoSavedList);
    }
    UpdPgControl.SetActivePage(subPage - 1);
  } else if (page == 3) {
    DebugLog(L"Init content: " + std::to_wstring(init ? 1 : 0));
    DebugLog(L"DevListEmpty: " + std::to_wstring(DevListEmpty ? 1 : 0));
    if (DevListEmpty && !FScanThreadWork) StartWorker(TScanThread::kBuildDevList);
    BackupPage().Show(!DevListEmpty, FListGeneration);
  } else if (page == 2) {
    RequestPage().Show(init);
  } else if (page == 4) {
    ToolsPage().Show(init);
  } else if (page == 5) {
    SettingsPage().Show(init);
  }
  static const int kPageIndex[6] = {0, 0, 1, 2, 3, 4};
  PgControl.SetActivePage(kPageIndex[page]);
  if (page == 1 && subPage == 3) SetFocus(ResultsPage().Grid());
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

void TMainForm::HideOffer(int index) {
  if (index < 1 || index > FDrvList.Count()) return;
  TDrvRec& d = FDrvList[index];
  // Written at once, like a marker: the command line and the next scan see it too.
  if (!THiddenOffers(FStore).Hide(d)) return;
  DebugLog(L"  TMainForm offer hidden for " + d.DeviceUID);
  RecountOffers();
  // Nothing left to offer: the overview says so with its status picture.
  CurrPg = 1;
  CurrSubPg = FSettings.odDrivers > 0 ? 3 : 1;
  SetActivePage(1, CurrSubPg, false);
}

void TMainForm::ScanFromButton() {
  FSilentScanned = true;
  ScanNow();
}

void TMainForm::ShowPage(TMainPage page) {
  switch (page) {
    case TMainPage::Overview: CurrPg = 1, CurrSubPg = 1; break;
    case TMainPage::Scanning: CurrPg = 1, CurrSubPg = 2; break;
    case TMainPage::Results: CurrPg = 1, CurrSubPg = 3; break;
    case TMainPage::Request: CurrPg = 2; break;
    case TMainPage::Backup: CurrPg = 3; break;
    case TMainPage::Tools: CurrPg = 4; break;
    case TMainPage::Settings: SetActivePage(5, CurrSubPg, true); return;
  }
  SetActivePage(CurrPg, CurrSubPg, false);
}

TMainPage TMainForm::CurrentPage() const {
  switch (CurrPg) {
    case 2: return TMainPage::Request;
    case 3: return TMainPage::Backup;
    case 4: return TMainPage::Tools;
    default: return CurrSubPg == 2 ? TMainPage::Scanning : CurrSubPg == 3 ? TMainPage::Results : TMainPage::Overview;
  }
}

void TMainForm::LeaveSettings() {
  TMainPage page = CurrentPage();
  // The scanning page is only shown while a scan runs: without one the way back is the overview.
  if (page == TMainPage::Scanning && !FScanThreadWork) page = TMainPage::Overview;
  ShowPage(page);
}

bool TMainForm::ScanNow() {
  // A second scan never starts over a running worker; the page stays as it is.
  if (FScanThreadWork) return false;
  CurrPg = 1;
  CurrSubPg = 2;
  if (!FEnv.Switches.Ot && RestoredFromTray) ShowMainForm();
  EnableWindow(BtnLbSettings.Hwnd(), FALSE);
  BtnLbSettings.SetColor(kGrey);
  PgHeadInact = true;
  ScanningPage().Prepare();
  FCurrProgBg = false;
  StartScan();
  SetActivePage(1, 2, true);
  return true;
}

void TMainForm::Start() { Start(nullptr); }

void TMainForm::Start(std::unique_ptr<TSplashForm> splash) {
  FSettings.Elevated = Distrusted();
  FSplash = splash ? std::move(splash) : std::make_unique<TSplashForm>();
  DevListEmpty = true;
  DebugLog(L"Referer=" + FSettings.Partner);
  if (!FEnv.Switches.Ot && !IsWindowVisible(FSplash->Hwnd())) {
    FSplash->Show(true);
    UpdateWindow(FSplash->Hwnd());
  }
  DebugLog(L"Starting calcount thread");
  StartWorker(TScanThread::kCalcCount);
  // An unseen scan between five and ten minutes after start (armed once the count is done).
  srand(GetTickCount());
  FAutoScanInterval = 300000 + static_cast<UINT>(rand() % 300) * 1000;
  TakeMachineFacts();
}

void TMainForm::TakeMachineFacts() {
  if (!FEnv.Facts) return;
  // The overview, the scan's request and the pages read the facts from here on. Meanwhile the
  // splash keeps painting and the count's calls into this thread are served; nothing else runs,
  // so the count's end cannot overtake the start.
  HANDLE done = FEnv.Facts->Waitable();
  while (done && !FEnv.Facts->Done()) {
    if (MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_PAINT | QS_SENDMESSAGE) == WAIT_OBJECT_0) break;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT)) DispatchMessageW(&msg);
  }
  FEnv.Facts->TakeInto(FInfo);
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
  // A results page not built yet takes the note when it is.
  if (PageBuilt(TLazyPage::Results)) FResultsPage.Note().SetText(lang::Msg(FResultsNoteId));
  if (scheduled && offers > 0) SetTimer(Hwnd(), kAutoDrvInstallTimer, 1000, nullptr);
  else if (plan.AutoInstallTimer && !handOver) DebugLog(L"  TMainForm no saved offers: nothing to install");
  if (plan.AutoBackupTimer) SetTimer(Hwnd(), kAutoBackupTimer, 1000, nullptr);
  DebugLog(L"Set up active page");
  if (plan.ShowWindow) ShowMainForm();
  // "/as" and the elevated hand-over scan at once; every other start shows its page.
  if (CurrentPage() == TMainPage::Scanning) ScanNow();
  else SetActivePage(CurrPg, CurrSubPg, true);

  DebugLog(L"Set up active page success");
  if (FNoSavedList && !RestoredFromTray) FTray.ShowBalloon(lang::Msg(L"strrsWarning"), ResultsPage().Note().Text());
  if (FSplash) FSplash.reset();
  // Started in the notification area: nothing is on screen to need the pictures built so far.
  if (!plan.ShowWindow) ReleaseResourcePictures();
}

int TMainForm::RecountOffers() {
  MarkHiddenOffers(FDrvList, THiddenOffers(FStore));
  int offers = 0;
  for (const TDrvRec& d : FDrvList)
    if (!d.nDriverDate.empty() && !d.Hidden) ++offers;
  FSettings.odDrivers = offers;
  if (PageBuilt(TLazyPage::Results)) FResultsPage.SetCount(offers);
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
  ResultsPage().Count().SetText(lang::Msg(L"strrsOutOfDateDriversFound") + L" " + std::to_wstring(FSettings.odDrivers));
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
  if (!DevListEmpty && !FExiting) BackupPage().Fill(FListGeneration);
}

// The scanning page as the scan engine sees it.
std::wstring TMainForm::Text(const std::wstring& id) { return lang::Msg(id); }

void TMainForm::ResetScanView(const std::wstring& status) {
  ScanningPage().Grid().SetRowCount(0);
  ScanningPage().Status().SetText(status);
}

void TMainForm::AddClassRow(int classPos, const std::wstring& className, const std::wstring& status) {
  int row = ScanningPage().Grid().RowCount();
  ScanningPage().Grid().SetRowCount(row + 1);
  ScanningPage().Grid().SetCellText(0, row, className);
  ScanningPage().Grid().SetCellObject(0, row, classPos);
  ScanningPage().Grid().SetCellText(1, row, L"0");
  ScanningPage().Grid().SetRow(row);
  ScanningPage().Status().SetText(status);
}

void TMainForm::ShowScanProgress(int curPercent, int totPercent, bool showCount, int count) {
  ScanningPage().ClassGauge().SetValue(curPercent);
  ScanningPage().TotalGauge().SetValue(totPercent);
  int last = ScanningPage().Grid().RowCount() - 1;
  if (showCount && last >= 0) {
    ScanningPage().Grid().SetCellText(1, last, std::to_wstring(count));
    ScanningPage().Grid().InvalidateCell(1, last);
  }
}

void TMainForm::ShowStatusText(const std::wstring& text) { ScanningPage().Status().SetText(text); }

void TMainForm::StartBusyProgress() {
  ScanningPage().ClassGauge().SetTextFormat(L"");
  SetTimer(Hwnd(), kProgrTimer, 30, nullptr);
}

void TMainForm::StopBusyProgress() {
  KillTimer(Hwnd(), kProgrTimer);
  if (FCurrProgBg) {
    ScanningPage().ClassGauge().SwapTextures();
    FCurrProgBg = false;
  }
  ScanningPage().ClassGauge().SetTextFormat(L"%d%%");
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

// Kept by the backup page whether or not it is built yet: the count brings them at the start.
void TMainForm::SetClassImageList(TImageList list) { FBackupPage.SetClassImages(std::move(list)); }

void TMainForm::AddClassIcon(TIcon icon) {
  // The class records point at the icon (IconHandle); the grids read it there while it lives.
  if (icon) FClassIcons.push_back(std::move(icon));
}

// The worker's own stop request is what ends the pass (it polls that itself).
bool TMainForm::StopRequested() { return false; }

}  // namespace zel::ui
