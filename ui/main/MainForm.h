#pragma once
// The main window: the frame (header with the page strip, footer), the pages it holds (each an
// object of its own that reaches the window through TPageHost), the icon in the notification area
// and the schedules. It owns the device and class lists and the one worker that may write them
// at a time.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "core/SingleRun.h"
#include "core/SysVars.h"
#include "scan/ScanThread.h"
#include "devices/FactsJob.h"
#include "devices/SysInfo.h"
#include "ui/forms/BackupForm.h"
#include "ui/forms/InstallForm.h"
#include "ui/main/BackupPage.h"
#include "ui/main/OverviewPage.h"
#include "ui/main/PageHost.h"
#include "ui/main/RequestPage.h"
#include "ui/main/ResultsPage.h"
#include "ui/main/ScanningPage.h"
#include "ui/main/SettingsPage.h"
#include "ui/main/StartPlan.h"
#include "ui/main/ToolsPage.h"
#include "ui/main/TrayIcon.h"
#include "ui/widgets/Form.h"
#include "ui/widgets/Panel.h"
#include "ui/widgets/PictureBox.h"
#include "ui/widgets/Region.h"
#include "core/win/Icon.h"
#include "core/win/UserLaunch.h"

namespace zel::ui {

class TSplashForm;
class TDrvRequestThread;
class TSetLangForm;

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
  // The machine facts still being gathered, if any: Start takes them into *Info once the splash
  // window is up. Null: *Info is complete.
  TFactsJob* Facts = nullptr;
  TSingleRun* Guard = nullptr;
  TStartSwitches Switches;
  // Starts installers and addresses for the user; null: the system's routes.
  TLauncher* Launcher = nullptr;
};

class TMainFormProbe;

class TMainForm : public TForm, public TScanView, public TDevListView, public TPageHost {
 public:
  explicit TMainForm(const TMainEnv& env);
  ~TMainForm() override;

  // Start-up: the device count behind the splash window, then the first page. Returns once the
  // machine facts are complete. splash: the splash window made (and shown) before this window;
  // null: Start makes it.
  void Start();
  void Start(std::unique_ptr<TSplashForm> splash);

  // Shows a page (1 updates with its sub-page 1 overview, 2 scanning, 3 results; 2 request,
  // 3 backup, 4 tools, 5 settings) and, for pages 1 to 4, makes it the page the settings page
  // returns to. The scanning page only shows what a running scan draws.
  void SetActivePage(int page, int subPage, bool init);
  // Starts a scan and shows the scanning page; false (and nothing changes) while a worker runs.
  bool ScanNow();
  // Installs the offer of one device (its DeviceUID), or every offer when empty: through the
  // install window, or through an elevated restart when the rights are missing.
  void DoInstallDriver(const std::wstring& uid);
  // The backup page's button: the backup window, or an elevated restart with "/ab".
  void BackupButtonClick();
  // The two windows, made at their first use and reused.
  TDrvInstallForm& DrvInstallForm();
  TDrvBkpForm& DrvBkpForm();
  void ShowMainForm();
  void HideMainForm();
  // Ends the program: stops a running worker first, then writes the settings and quits.
  void ExitProgram();

  // The page the user is on, apart from the settings page (the one it goes back to).
  int CurrPg = 1;
  int CurrSubPg = 1;
  TMainPage CurrentPage() const;
  bool RestoredFromTray = true;
  bool FirstRun = false;
  bool DevListEmpty = true;
  bool AllowSaveSettings = true;

  // Busy guard of the shared lists: true while a scan or a device-list build runs.
  bool Busy() const override { return FScanThreadWork; }
  // Which page is in front (1 updates ... 5 settings) and which sub-page the first one holds.
  int ShownSubPage() const { return UpdPgControl.ActivePage() + 1; }
  int ShownPage() const { return PgControl.ActivePage() + 1; }

  // TPageHost
  TSettings& Settings() override { return FSettings; }
  const TSysVars& Vars() const override { return FVars; }
  const TSysInfo& Info() const override { return FInfo; }
  TSettingsStore& Store() override { return FStore; }
  const TDrvList& Devices() const override { return FDrvList; }
  const TGUIDList& Classes() const override { return FGuidList; }
  int RecountOffers() override;
  void ShowPage(TMainPage page) override;
  void ScanFromButton() override;
  void Install(const std::wstring& uid) override { DoInstallDriver(uid); }
  void HideOffer(int index) override;
  void BackUp() override { BackupButtonClick(); }
  void SaveSettings() override;
  void LeaveSettings() override;
  bool StartForTheUser(const std::wstring& target) override;
  bool Distrusted() const override;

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
  // The window tests' view of the start-up count, the tray record and the shared lists.
  friend class TMainFormProbe;
  // Building (MainForm.cpp).
  void BuildHeader();
  void BuildFooter();
  void ApplyTexts();
  void ShowTrayMenu(POINT pt);
  void OnTimer(UINT_PTR id);
  void WaitForWorkerEnd();
  // A modal window or a message is open over the main window (the schedules wait then).
  bool ModalOpen() const;
  void OpenLanguageChooser();
  // Pages (MainPages.cpp). The frame and the overview are built with the window; every other
  // page when it is first shown or written to, through the accessors below, so the start pays
  // only for what it paints.
  enum class TLazyPage { Scanning, Results, Request, Backup, Tools, Settings, Count };
  void BuildPages();
  void BuildPage(TLazyPage page);
  bool PageBuilt(TLazyPage page) const { return FPageBuilt[static_cast<int>(page)]; }
  TScanningPage& ScanningPage();
  TResultsPage& ResultsPage();
  TRequestPage& RequestPage();
  TBackupPage& BackupPage();
  TToolsPage& ToolsPage();
  TSettingsPage& SettingsPage();
  void SetPageStrip(int page);
  void HeaderMouseMove(int x, int y);
  void HeaderClick();
  int MouseToRegNum(int x, int y) const;
  void LoadStripRegions();
  void StartScan();
  bool StartWorker(const std::wstring& act);
  void CountDone(TScanThread& t);
  // Waits for the machine facts of the start (painting meanwhile) and takes them into FInfo.
  void TakeMachineFacts();
  void ScanThreadDone(TScanThread& t);
  void DevListThreadDone(TScanThread& t);
  // Phone support (PhoneSupport.cpp): what a scan answer says about it, and the header picture
  // and number shown from the kept picture and the marker "ShowPhSupp".
  void TakePhoneSupport(const TServerAnswHeader& answer);
  void LoadPhoneSupport();
  std::wstring PhoneSupportFile(int i) const;
  // Driver request page.
  void ts7BtnRequestClick();
  // Installing and backing up (Actions.cpp).
  void CreateInstallForm();
  void CreateBackupForm();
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
  // After "/lr /ai" in an elevated process: the devices the hand-over names are read, and a
  // scan of its own is to follow; false when there is nothing to install (the page says why).
  bool BeginElevatedHandOver();
  // After that scan: the named devices with a fresh offer are scheduled, the others listed.
  void FinishElevatedHandOver();
  // The named devices whose offer the fresh scan did not bring, said once.
  void SayOffersGone();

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
  TRegion PgHeadRegs[5][5];  // [page][button], loaded by LoadStripRegions
  bool FStripRegionsLoaded = false;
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
  TIcon FTrayIcon;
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

  bool FRequestRunning = false;
  // The driver request's exchange (RequestSend.cpp).
  TWorkerLink FRequestLink;
  void RequestDone(TDrvRequestThread& t);
  int FListGeneration = 0;  // counts workers that rewrote the lists
  // The panels the lazily built pages fill, and which of them are built.
  TPanel* FPagePanels[static_cast<int>(TLazyPage::Count)] = {};
  bool FPageBuilt[static_cast<int>(TLazyPage::Count)] = {};
  TOverviewPage FOverviewPage{*this};
  TScanningPage FScanningPage{*this};
  TResultsPage FResultsPage{*this};
  TRequestPage FRequestPage;
  TBackupPage FBackupPage{*this};
  TToolsPage FToolsPage{*this};
  TSettingsPage FSettingsPage{*this};
};

}  // namespace zel::ui
