#pragma once
// The install worker: for all devices with an offered driver, or one chosen device, it fetches
// and verifies the archives, unpacks them, opens a System Restore point and runs the installer
// helper once per device, keeping Windows awake and writing the install report.
//
// Nothing the driver service sends chooses a path: archive file names and unpack folders are
// made safe and unique per address, INF paths must stay inside their unpack folder, and the
// clean-up of old files never leaves our folders.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/FileUtil.h"
#include "core/SysVars.h"
#include "core/win/Elevation.h"
#include "core/win/WorkRoot.h"
#include "core/worker/Worker.h"
#include "devices/DrvRec.h"
#include "install/HelperRun.h"
#include "install/InstallView.h"
#include "install/verify/PackageCheck.h"
#include "scan/HiddenOffers.h"
#include "service/HttpProxy.h"
#include "service/RegList.h"

namespace zel {

enum TFileStat : uint8_t {
  fsGood = 0,
  fsNotExists = 1,
  fsPartialDownload = 2,
  fsDiffSize = 3,
  fsDiffHash = 4,
  fsZeroSize = 5,
  fsUnzipFailed = 6,
  fsDestDirNotExists = 7,
  fsUnknown = 8,
};
const wchar_t* FileStatName(TFileStat s);

struct TArcUrlItem {
  std::wstring URL;          // exactly as the service sent it
  std::wstring DestFn;       // safe local file name, unique among the offers
  std::wstring UnzippedDir;  // unpack folder name, unique among the offers
  std::wstring FileHash;
  std::wstring DevNamesList;
  TFileStat FileStat = fsUnknown;
  int64_t FileSize = 0;
};

struct TInstDevListItem {
  int IdDev = 0;      // position in the device list, from 1
  int UrlListId = 0;  // position in the archive list, from 0
  bool SuccInst = false;
  uint32_t ECode = 0;
  std::wstring EText;
  bool Done = false;  // the device was tried (a cancel leaves the rest untried)
  TVerifyVerdict Verdict = TVerifyVerdict::Verified;  // refused before its helper unless Verified
  std::wstring Signer;  // of the package's catalog; empty for one installed unsigned by consent
};

// The restore-point call of srclient, in plain types so that tests can stand in for it.
struct TRestorePointCall {
  uint32_t EventType = 0;  // 100 begin, 101 end
  uint32_t RestorePtType = 0;
  int64_t SequenceNumber = 0;
  std::wstring Description;
};
struct TRestorePointStatus {
  uint32_t Status = 0;
  int64_t SequenceNumber = 0;
};
using TRestorePointProc = std::function<bool(const TRestorePointCall&, TRestorePointStatus&)>;
// SRSetRestorePointW bound by name; null when srclient is missing.
TRestorePointProc SystemRestorePointProc();
std::wstring RestorePointStatusText(uint32_t status);

struct TInstallEnv {
  TDrvList* DrvList = nullptr;
  const TSysVars* Vars = nullptr;  // InstRepFile, TmpDir, PTmpDir, WorkDir, ExtInstDebug
  TRegListEnv Installed;
  std::wstring Devput32Name = L"devput32.exe";  // devput32util of the settings
  std::wstring Devput64Name = L"devput64.exe";
  THelperBytesSource HelperBytes = HelperBytesFromResources;
  // Free space of a folder's volume in MiB.
  std::function<int64_t(const std::wstring&)> FreeSpaceMB = GetFreeDiskSpaceMB;
  TRestorePointProc RestorePoint = SystemRestorePointProc();
  // The pause before each helper run (1300 ms); tests pass one that does not wait.
  std::function<void(DWORD)> Pause = [](DWORD ms) { Sleep(ms); };
  // Called on the worker with each progress snapshot it posts to the view (tests: a stop at a
  // given point of a download or an unpack; the view itself sees the progress later).
  std::function<void(const TInstallProgress&)> OnProgress;
  int ConnTimeOut = 20000;
  // The proxy every download goes through (none: direct).
  THTTPProxy Proxy;
  // Where hidden offers are kept: "install all" skips them. A list reloaded from the saved
  // device list does not carry the mark, so the engine marks it again from here.
  TSettingsStore Store;
  bool DebugSwitch = false;  // run the helper with " /d" (debug mode or ExtInstDebug)
  // Whether this run holds administrator rights: it then works in Vars->WorkDir (helpers,
  // archives, unpack folders) and writes the report in PTmpDir only through checked handles.
  std::function<bool()> Elevated = RunsAsAdministrator;
  // What a folder's owner and list are, where the system cannot keep them (tests under Wine).
  TFolderSecurityProbe RootSecurity;
  // The checks each package passes before its helper runs.
  TPackageVerifier Verify = VerifyPackage;
  bool AllowOlder = false;     // install an offer that is not newer than the installed driver
  bool AllowUnsigned = false;  // install packages that carry no catalog without asking
  // Asked once, on the main thread, with the names of the devices whose packages carry no
  // catalog: install them all the same? None (a silent or scheduled run): they are refused.
  // Not a setting: nothing the user's processes write can turn the check off for an elevated run.
  std::function<bool(const std::wstring& devNames)> ConfirmUnsigned;
};

// What the window's end handler shows.
enum class TInstallMessageKind { None, Info, Error, RebootPrompt };
struct TInstallMessage {
  TInstallMessageKind Kind = TInstallMessageKind::None;
  std::wstring TextId;       // the language entry ("strrsDrvInstallComplete", ...)
  std::wstring Placeholder;  // "[REQSIZE]", "[DEVNAMES]", "[CODE]" or empty
  std::wstring Value;        // what replaces it
  // After this message the restart prompt ("strrsNeedRebootDialog"): some devices failed, the
  // others need Windows to restart.
  bool ThenRebootPrompt = false;
};

// A device whose install was tried and failed.
struct TFailedDevice {
  std::wstring DevName;
  std::wstring Reason;  // why, when known; empty otherwise
  std::wstring ReasonId;  // the language entry of the reason, when there is one
};
// A language entry's text in the user's language.
using TTextLookup = std::function<std::wstring(const std::wstring& id)>;
// One line per device: its name, and the reason in brackets when there is one (translated
// through text when it has a language entry and text is given).
std::wstring FailedDeviceLines(const std::vector<TFailedDevice>& devices,
                               const TTextLookup& text = nullptr);

// Outcome codes (ErrCode).
constexpr int kInstOk = 0;
constexpr int kInstNoSuchDevice = 1;
constexpr int kInstNoSaveDir = 2;
constexpr int kInstSaveDirFailed = 3;
constexpr int kInstNoSpace = 4;
constexpr int kInstNoneGood = 5;
constexpr int kInstSomeFailed = 6;
constexpr int kInstFault = 7;  // an unexpected failure (ErrMsg says which)

class TDrvInstallThread : public TWorkerThread {
 public:
  // Readies the work folder when elevated (waiting for another run that holds it), writes both
  // helpers into its "BinUtils" (PTmpDir + "BinUtils" when not elevated) and loads the report.
  // Raises EOSError when the work folder cannot be made safe or the helpers cannot be written.
  TDrvInstallThread(TInstallEnv env, TInstallView& view);

  // Set by the creator before Start.
  std::wstring SingleInstallUID;
  // Where archives are kept and unpacked, each ending with "\"; an elevated run uses the work
  // folder's "drivers\" and "drivers\unzip\" whatever is set here.
  std::wstring SavePath;
  std::wstring DrvUnzippedPath;
  bool Isx86System = true;

  // Outcome, read after the run.
  bool Success = false;  // the run went through to its end without a fault
  bool Cancelled = false;
  bool PcNeedReboot = false;
  int ErrCode = 0;
  std::wstring ErrMsg;  // for kInstFault
  std::wstring ErrLevel;
  int ReqDiskSpace = 0;
  std::wstring FailInstDevNames;  // devices whose archive was not good
  std::vector<TFailedDevice> FailedDevices;  // devices whose install was tried and failed

  const std::vector<TArcUrlItem>& UrlList() const { return FUrlList; }
  const std::vector<TInstDevListItem>& InstDevList() const { return FInstDevList; }
  const THelperSet& Helpers() const { return FHelpers; }
  const std::wstring& ReportFile() const { return FReportFile; }
  bool Elevated() const { return FElevated; }

  void AddReportLine(const std::wstring& line);
  void LogCancelButton();

  // Operations of the run, open for tests.
  void BuildUrlList();
  int RecheckFiles();
  int DownloadArchives();
  int UnpackArchives();
  bool ExtractArchive(TArcUrlItem& a, const std::wstring& folder);
  void InstallDrivers();
  TVerifyOutcome VerifyDevice(const TDrvRec& d, const std::wstring& inf);
  void RemoveStaleFiles();
  std::wstring GetFailedDevNames() const;

 protected:
  void Execute() override;

 private:
  void Run();
  bool Stop() const { return Terminated(); }
  void Log(const std::wstring& text) const;
  void ReadReport();
  void WriteReport(const std::string& bytes);
  TInstallProgress Snapshot() const;
  void ShowArchiveProgress();
  void OnDownloadProgress(uint64_t received, uint64_t total);
  void OnUnpackProgress(int cur, int tot);
  TRestorePointStatus RestorePoint(uint32_t eventType, int64_t seq, const std::wstring& desc);
  int FindSingleDevice() const;
  void MarkChosenDevices();
  bool IsChosen(int index) const;
  int FindUrl(const std::wstring& url) const;

  TInstallEnv FEnv;
  TInstallView& FView;
  bool FElevated = false;
  std::wstring FWorkRoot;  // Vars->WorkDir when elevated
  std::unique_ptr<TWorkRootLock> FRootLock;
  THelperSet FHelpers;
  std::wstring FReportFile;
  std::vector<std::wstring> FInstReport;
  std::vector<TArcUrlItem> FUrlList;
  std::vector<TInstDevListItem> FInstDevList;

  int FSingInstDrvId = 0;
  // Per device position: installed by this run. The device list is the main window's; hidden
  // offers are read from it and from the store, never written back during a run.
  std::vector<bool> FChosen;
  int FCurStep = 0;
  int FTotDevCnt = 0;
  int FCurrDevNum = 0;
  int FCurrArcNum = 0;
  int FTotArcCnt = 0;
  int FUnpackTotPrcnt = 0;
  int FUnpackCurPrcnt = 0;
  DWORD FDownLastUpdTime = 0;
  DWORD FUnpackLastUpdTime = 0;
  int64_t FTotReqSize = 0;
  int64_t FCurrArcSize = 0;
  int64_t FDownTotBytes = 0;
  int64_t FDownCurBytes = 0;
  std::wstring FCurrArcName;
  std::wstring FUrlDevList;
  std::wstring FCurrDevName;
  std::vector<std::wstring> FKeepFiles;  // names of every offer's archive and partial file
  std::vector<std::wstring> FKeepDirs;   // and of their unpack folders
};

// The message the end handler shows for a finished run; text translates the devices' reasons.
TInstallMessage InstallOutcomeMessage(const TDrvInstallThread& t, const TTextLookup& text = nullptr);

// "512 B", "1.5 KB", "2 MB" (one decimal at most, none when it is 0); units from the language
// entries in the window, fixed here.
std::wstring FormatSize(uint32_t bytes, const std::wstring& kb = L"KB",
                        const std::wstring& mb = L"MB");

}  // namespace zel
