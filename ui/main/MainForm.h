#pragma once
// The main window: header with the page strip, the five pages, the footer, the icon in the
// notification area and the schedules. It owns the device and class lists and the one worker
// that may write them at a time.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "core/SingleRun.h"
#include "core/SysVars.h"
#include "scan/ScanThread.h"
#include "devices/SysInfo.h"
#include "ui/forms/BackupForm.h"
#include "ui/forms/InstallForm.h"
#include "ui/main/StartPlan.h"
#include "ui/main/TrayIcon.h"
#include "ui/widgets/Form.h"
#include "ui/widgets/Gauge.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/Panel.h"
#include "ui/widgets/PictureBox.h"
#include "ui/widgets/Region.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/Tree.h"
#include "ui/main/ToolOffer.h"
#include "core/win/UserLaunch.h"

namespace zel::ui {

class TSplashForm;
class TDrvRequestThread;
class TSetLangForm;

// A 13 x 13 picture check box: "CHECKBOX_" + state + "_NA" (normal), "_A" (mouse over) or
// "_DN" (pressed); a click flips the state.
class TPicCheckBox : public TPictureBox {
 public:
  int State() const { return FState; }
  void SetState(int state);

 protected:
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseDown(int x, int y, UINT button) override;
  void MouseUp(int x, int y, UINT button) override;
  void Click() override;

 private:
  void ShowState(const wchar_t* suffix);
  int FState = 0;
};

// Menu and command identifiers of the main window (WM_COMMAND), also used by tests.
constexpr UINT kCmdTrayShow = 1;
constexpr UINT kCmdTrayAbout = 2;
constexpr UINT kCmdTrayExit = 3;

// Timer identifiers.
constexpr UINT_PTR kAutoScanTimer = 1;
constexpr UINT_PTR kAutoScanTimerPermanent = 2;
constexpr UINT_PTR kAutoBackupTimer = 3;
constexpr UINT_PTR kAutoDrvInstallTimer = 4;
constexpr UINT_PTR kProgrTimer = 5;

// The rights check and the elevated restart. Empty members take the system's answer; tests
// (under Wine: one administrator, no prompt) set them to drive every path.
struct TElevationHooks {
  std::function<bool()> VistaOrLater;
  std::function<bool()> Elevated;
  std::function<bool(HWND owner, const std::wstring& question)> Ask;
  // Starts the program again elevated with these parameters; true when it started.
  std::function<bool(const std::wstring& params)> Restart;
  // Who this process runs as (the SID as text).
  std::function<std::wstring()> AccountId;
  // This process was elevated (a full token with a linked one): nothing the user's own
  // processes could have written is trusted, and nothing is started with its rights.
  std::function<bool()> ElevatedToken;
};

struct TMainEnv {
  TElevationHooks Elevation;
  // Last changes to each install run's set-up (tests: a stub helper, no pauses).
  std::function<void(TInstallEnv&)> AdjustInstallEnv;
  TSysVars* Vars = nullptr;
  TSettings* Settings = nullptr;
  TSysInfo* Info = nullptr;
  TSingleRun* Guard = nullptr;
  TStartSwitches Switches;
  // Starts installers and addresses for the user; null: the system's routes.
  TLauncher* Launcher = nullptr;
};

class TMainForm : public TForm, public TScanView, public TDevListView {
 public:
  explicit TMainForm(const TMainEnv& env);
  ~TMainForm() override;

  // Start-up: the device count behind the splash window, then the first page.
  void Start();

  void SetActivePage(int page, int subPage, bool init);
  // Installs the offer of one device (its DeviceUID), or every offer when empty: through the
  // install window, or through an elevated restart when the rights are missing.
  void DoInstallDriver(const std::wstring& uid);
  // The backup page's button: the backup window, or an elevated restart with "/ab".
  void BackupButtonClick();
  // The two windows, made once with the main window and reused.
  TDrvInstallForm& DrvInstallForm() { return *FDrvInstallForm; }
  TDrvBkpForm& DrvBkpForm() { return *FDrvBkpForm; }
  void ShowMainForm();
  void HideMainForm();
  // Ends the program: stops a running worker first, then writes the settings and quits.
  void ExitProgram();

  int CurrPg = 1;
  int CurrSubPg = 1;
  bool RestoredFromTray = true;
  bool FirstRun = false;
  bool DevListEmpty = true;
  bool AllowSaveSettings = true;

  // Busy guard of the shared lists: true while a scan or a device-list build runs.
  bool Busy() const { return FScanThreadWork; }
  const TDrvList& DrvList() const { return FDrvList; }
  // What tests and the screenshot driver look at.
  bool CountDone() const { return FCountDone; }
  TStringGrid& ClassGrid() { return ts5sgGuidList; }
  TStringGrid& DrvGrid() { return ts6SgDrvList; }
  HWND ScanButton() const { return ts4BtnScanNow.Hwnd(); }
  HWND UpdateAllButton() const { return ts6BtnUpdateNow.Hwnd(); }
  HWND CloseButton() const { return FBtnClose.Hwnd(); }
  int ShownSubPage() const { return UpdPgControl.ActivePage() + 1; }
  int ShownPage() const { return PgControl.ActivePage() + 1; }
  bool TrayIconAdded() const { return FTray.Added(); }
  const TTrayIcon& Tray() const { return FTray; }
  HWND AboutLink() const { return BtnLbAbout.Hwnd(); }
  // The phone-support picture in the header and the number beside it.
  // (Shown on the header even while the window itself is hidden.)
  bool PhoneSupportShown() const { return (GetWindowLongW(FPhSupp.Hwnd(), GWL_STYLE) & WS_VISIBLE) != 0; }
  std::wstring PhoneSupportNumber() const {
    return (GetWindowLongW(FPhSuppNumber.Hwnd(), GWL_STYLE) & WS_VISIBLE) ? FPhSuppNumber.Text() : L"";
  }
  // The results page's note (empty when hidden): why the list is empty.
  std::wstring ResultsNote() const { return IsWindowVisible(ts6LabelNote.Hwnd()) ? ts6LabelNote.Text() : L""; }
  // Pages 2 to 5 as tests drive them.
  // Driver request: 0 device group, 1 vendor, 2 model, 3 Windows, 4 description.
  HWND RequestField(int i) const;
  HWND RequestButton() const { return ts7BtnRequest.Hwnd(); }
  HWND BackupTree() const { return ts2tvDevList.Control(); }
  const TLabel& BackupDetail(int i) const { return ts2Values[i]; }
  HWND SettingsCheckBox(int i) const { return ts8ImCheckBox[i].Hwnd(); }
  int SettingsCheckState(int i) const { return ts8ImCheckBox[i].State(); }
  // 0 host, 1 port, 2 login, 3 password.
  HWND SettingsField(int i) const { return ts8ProxyEdits[i].Control(); }
  HWND SettingsOK() const { return ts8BtnOK.Hwnd(); }
  HWND SettingsCancel() const { return ts8BtnCancel.Hwnd(); }
  HWND HiddenList() const { return ts8HiddenList; }
  HWND ShowAgainButton() const { return ts8BtnShowAgain.Hwnd(); }
  HWND ToolButton(int i) const { return ts3BtnTool[i].Hwnd(); }
  const TLabel& ToolStatus(int i) const { return ts3LabelStatus[i]; }
  bool ToolBusy() const { return FToolLink.Running(); }
  HWND SettingsLink() const { return BtnLbSettings.Hwnd(); }
  // What a results row draws, line by line: the device's name (cut with "..." where its column
  // is too narrow), its class, and the version line in its four pieces. False for a row that
  // names no device: it draws its background only.
  struct TDrvRowLines {
    std::wstring Name, Category;
    std::wstring Versions[4];
  };
  bool DrvRowLines(int row, TDrvRowLines& lines) const;
  // The shared lists as a test arranges them between workers, and the tree built from them.
  TDrvList& Devices() { return FDrvList; }
  TGUIDList& Classes() { return FGuidList; }
  void FillBackupTree() { Fillts2sgDevList(); }

  // TScanView
  std::wstring Text(const std::wstring& id) override;
  void ResetScanView(const std::wstring& status) override;
  void AddClassRow(int classPos, const std::wstring& className, const std::wstring& status) override;
  void ShowScanProgress(int curPercent, int totPercent, bool showCount, int count) override;
  void ShowStatusText(const std::wstring& text) override;
  void StartBusyProgress() override;
  void StopBusyProgress() override;
  void ShowWait() override;
  void CloseWait() override;
  bool AskRetry(const std::wstring& text) override;
  void AskRetryLater(const std::wstring& text, std::function<void(bool retry)> answer) override;
  void OpenURL(const std::wstring& url) override;
  TDevListView& DevListView() override { return *this; }
  // TDevListView
  void SetClassImageList(TImageList list) override;
  void AddClassIcon(TIcon icon) override;
  bool StopRequested() override;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool CanClose() override;

 private:
  // Building (MainForm.cpp).
  void BuildHeader();
  void BuildFooter();
  void ApplyTexts();
  void ShowTrayMenu(POINT pt);
  void OnTimer(UINT_PTR id);
  void SaveSettings();
  void WaitForWorkerEnd();
  // A modal window or a message is open over the main window (the schedules wait then).
  bool ModalOpen() const;
  void OpenLanguageChooser();
  // Pages (MainPages.cpp).
  void BuildPages();
  void BuildOverview(TPanel& page);
  void BuildScanning(TPanel& page);
  void BuildResults(TPanel& page);
  void FillOverview();
  void SetPageStrip(int page);
  void HeaderMouseMove(int x, int y);
  void HeaderClick();
  int MouseToRegNum(int x, int y) const;
  void StartScan();
  bool StartWorker(const std::wstring& act);
  void CountDone(TScanThread& t);
  void ScanThreadDone(TScanThread& t);
  void DevListThreadDone(TScanThread& t);
  void ts4SetSysStatusImage(int status);
  // Phone support (PhoneSupport.cpp): what a scan answer says about it, and the header picture
  // and number shown from the kept picture and the marker "ShowPhSupp".
  void TakePhoneSupport(const TServerAnswHeader& answer);
  void LoadPhoneSupport();
  std::wstring PhoneSupportFile(int i) const;
  // Pages 2 to 5 (their own files); BuildXxxPage builds, ShowXxxPage runs when it is shown.
  void BuildRequestPage(TPanel& page);
  void ShowRequestPage(bool init);
  void BuildBackupPage(TPanel& page);
  void ShowBackupPage(bool init);
  void BuildToolsPage(TPanel& page);
  void ShowToolsPage(bool init);
  void BuildSettingsPage(TPanel& page);
  void ShowSettingsPage(bool init);
  void ApplyPageTexts();
  // Driver request page.
  void ts7BtnRequestClick();
  // Backup page.
  void Fillts2sgDevList();
  void ts2ShowDetails(LPARAM data);
  // Tools page.
  void ts3BtnToolClick(int i);
  void ts3ToolDone(int i);
  void ts3UpdateInstalled();
  // Settings page.
  void ts8UpdateCheckBoxes();
  void ts8BtnOKClick();
  void ts8LeavePage();
  void ts8FillHiddenList();
  void ts8ShowAgainClick();
  // Grids (Grids.cpp).
  void Fillts6sgDrvList();
  void DrawClassCell(HDC dc, int col, int row, const RECT& r);
  void DrawDrvCell(HDC dc, int col, int row, const RECT& r);
  void DrvGridMouseMove(int x, int y);
  void DrvGridMouseUp(int x, int y);
  void DrvGridWheel(int delta);
  bool OverRowButton(int x, int y, int& row) const;
  bool OverHideLink(int x, int y, int& row) const;
  // The position (from 1) in the device list of the device a results row shows; 0 for none.
  int DrvRowDevice(int row) const;
  // "Don't offer again" on a results row: the offer of device index (from 1) is hidden.
  void HideOffer(int index);
  // Marks the hidden offers of the device list again from the store and counts the others
  // into odDrivers and the results count; returns that count. Only while no worker runs.
  int RecountOffers();
  // What the mouse is on in a results row (the object of the row's button cell).
  static constexpr intptr_t kOverUpdateButton = 1;
  static constexpr intptr_t kOverHideLink = 2;
  // Installing and backing up (Actions.cpp).
  void CreateActionForms();
  bool NeedsElevation() const;
  // The rights question; true on yes.
  bool AskForRights();
  // A worker, the install window or the backup window is busy with the device list.
  bool ActionRunning() const;
  // Starts this program again with administrator rights and those switches (" /dbg12" added in
  // debug mode); false when it did not start.
  bool RestartWithRights(std::wstring params);
  // The backup window under the wait window.
  void OpenBackupWindow();
  std::wstring AccountId() const;
  // After "/lr /ai": false (and the results page says why) when the install was scheduled by
  // another account or names a device the reloaded list lacks.
  bool CheckScheduledInstall();
  // Elevated (ElevatedToken): the user's files, settings and switches are not trusted.
  bool Distrusted() const;
  // After "/lr /ai" in an elevated process: the devices the hand-over names are read, and a
  // scan of its own is to follow; false when there is nothing to install (the page says why).
  bool BeginElevatedHandOver();
  // After that scan: the named devices with a fresh offer are scheduled, the others listed.
  void FinishElevatedHandOver();
  // The named devices whose offer the fresh scan did not bring, said once.
  void SayOffersGone();
  // An installer or an address for the user: directly, or through the desktop's shell when
  // elevated; false when it was not started (the user was told where it is).
  bool StartForTheUser(const std::wstring& target);
  // Draws the class icon of that GUID (from the program's pictures, else the system's icon
  // of the class record); false when there is none.
  bool DrawClassIcon(HDC dc, const std::wstring& guid, const char* suffixCase, int x, int y);

  TMainEnv FEnv;
  TSettings& FSettings;
  TSysVars& FVars;
  TSysInfo& FInfo;

  TDrvList FDrvList;
  TGUIDList FGuidList;
  // The class records borrow their icons from here; a new device list starts a new set.
  std::vector<TIcon> FClassIcons;
  TSettingsStore FStore;
  // The one scan or device-list worker; it frees itself after its handler.
  TWorkerLink FScanLink;
  bool FScanThreadWork = false;
  bool FSilentScanned = false;
  bool FNoSavedList = false;  // "/lr" found no usable saved list
  bool FCountDone = false;
  bool FExiting = false;
  bool PgHeadInact = false;
  int RegNum = 0;
  bool FPageShown[6] = {};
  std::wstring ImPageHeadCurName;
  TRegion PgHeadRegs[5][5];  // [page][button]
  bool FCurrProgBg = false;
  UINT FAutoScanInterval = 300000;

  std::unique_ptr<TDrvInstallForm> FDrvInstallForm;
  std::unique_ptr<TDrvBkpForm> FDrvBkpForm;
  std::wstring FResultsNoteId = L"strrsNoSavedResults";
  std::wstring FScheduledUID;
  // The elevated hand-over: the devices it names (read before, then those with a fresh
  // offer), whether its scan is running, and the names of devices whose offer is gone.
  std::vector<std::wstring> FHandOverNamed;
  bool FHandOverScan = false;
  std::vector<std::wstring> FOffersGone;
  bool FAutoBackupComplete = false;
  std::unique_ptr<TSplashForm> FSplash;
  std::unique_ptr<TSetLangForm> FChooser;
  TForm* FOpenAbout = nullptr;  // the About window while it is open
  TTrayIcon FTray;
  HICON FTrayIconHandle = nullptr;
  int FLangHook = 0;

  // Header and footer.
  TPictureBox FHeader, FPageStrip, FPhSupp;
  TLabel FPhSuppNumber;
  TLabel PgHeadLabel[4];
  TSkinButton FBtnMin, FBtnClose;
  TPictureBox FFooter, FLangButton, FFlag;
  TLabel BtnLbSettings, BtnLbHelp, BtnLbAbout;
  TPageControl PgControl;
  TPageControl UpdPgControl;

  // Overview.
  TLabel ts4LabelTitle1, ts4LabelTitle2;
  TLabel FFactNames[7], FFactValues[7];
  TLabel ts4LabelLastScan, ts4LabelLastScanDate, ts4LabelOutdated, ts4LabelOutdatedCount, ts4LabelHint;
  TPictureBox ts4ImStatus;
  TSkinButton ts4BtnScanNow;
  // Scanning.
  TLabel ts5LabelTitle, ts5LabelInfo, ts5LabelStatus;
  TGauge ts5Gauge1, ts5Gauge2;
  TPictureBox ts5GridHead;
  TLabel ts5LabelClass, ts5LabelCount;
  TStringGrid ts5sgGuidList;
  // Results.
  TLabel ts6LabelCount, ts6LabelBack, ts6LabelNote;
  TSkinButton ts6BtnUpdateNow;
  TStringGrid ts6SgDrvList;
  // Titles of pages 2 to 5.
  TLabel FPageTitles[4];
  // Driver request.
  TLabel ts7LabelInfo;
  TLabel ts7Captions[5];
  TComboBox ts7ComboBox1, ts7ComboBox3;
  TEdit ts7Edit2, ts7Edit3, ts7Memo1;
  TSkinButton ts7BtnRequest;
  bool FRequestRunning = false;
  // The driver request's exchange (RequestSend.cpp).
  TWorkerLink FRequestLink;
  void RequestDone(TDrvRequestThread& t);
  // Backup.
  TLabel ts2LabelInfo;
  TTreeView ts2tvDevList;
  TLabel ts2Captions[4], ts2Values[4];
  TSkinButton ts2BtnBackup;
  TImageList FClassImages;  // the system's class pictures, when it has them
  TImageList FTreeImages;   // else the program's own, made for the tree
  int FListGeneration = 0;  // counts workers that rewrote the lists
  int FTreeGeneration = -1;  // the lists the tree shows
  // Partner tools.
  TLabel ts3LabelInfo;
  TLabel ts3LabelName[2], ts3LabelStatus[2];
  TSkinButton ts3BtnTool[2];
  TGauge ts3Gauge[2];
  int FToolIndex = -1;
  TToolOutcome FToolDone = TToolOutcome::NetworkError;
  std::wstring FToolDetail, FToolFile;
  // Declared after the controls it updates: it is stopped before they go.
  TWorkerLink FToolLink;
  // Settings.
  TPicCheckBox ts8ImCheckBox[3];
  TLabel ts8Labels[7];  // ts8Label2 .. ts8Label8
  TEdit ts8ProxyEdits[4];
  TSkinButton ts8BtnOK, ts8BtnCancel;
  TLabel ts8LabelHidden;
  HWND ts8HiddenList = nullptr;
  TGdiObject ts8HiddenFont;
  TSkinButton ts8BtnShowAgain;
  std::vector<std::wstring> FHiddenUIDs;  // DeviceUID per row of the hidden list

  TPicture FRowBackCat, FRowBackDrv, FRowBtnNa, FRowBtnA;
  struct TIconCacheEntry {
    std::wstring Name;
    TPicture Picture;
  };
  std::vector<TIconCacheEntry> FIconCache;
};

}  // namespace zel::ui
