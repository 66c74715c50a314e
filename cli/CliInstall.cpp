// "install": a full scan, then the install engine for every offered driver (--all) or for one
// device (--device DEVICEUID, exactly as "scan" prints it). Prints one line per device with its
// outcome, then the install report's path.
#include <windows.h>

#include "cli/CliCommands.h"
#include "cli/CliMachine.h"
#include "cli/CliScan.h"
#include "core/DebugLog.h"
#include "core/FileUtil.h"
#include "core/win/Elevation.h"
#include "install/InstallThread.h"
#include "service/HttpProxy.h"
#include "service/PacketPipeline.h"
#include "service/RegList.h"

namespace zel::cli {
namespace {

volatile LONG GCancelled = 0;
TDrvInstallThread* volatile GRun = nullptr;

// Ctrl+C asks the run to stop, as the window's cancel button does; the process is not ended
// here: a running helper is waited for and a begun restore point is ended.
BOOL WINAPI OnConsoleCtrl(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT) return FALSE;
  InterlockedExchange(&GCancelled, 1);
  TDrvInstallThread* run = GRun;
  if (run != nullptr) run->Terminate();
  // Closing the console ends the process as soon as this returns: give the run the few
  // seconds Windows allows to finish the device under way and end the restore point.
  if (type == CTRL_CLOSE_EVENT && run != nullptr)
    for (int i = 0; i < 45 && !run->Finished(); ++i) Sleep(100);
  return TRUE;
}


class TConsoleInstallView : public TNullInstallView {
 public:
  void ShowStepTitle(int step) override {
    static const wchar_t* const kTitles[] = {L"", L"Downloading", L"Unpacking", L"Installing"};
    if (step >= 1 && step <= 3)
      Out(L"Step " + std::to_wstring(step) + L" of 3: " + kTitles[step] + L"\r\n");
  }
  void ShowDownloadProgress(const TInstallProgress& p) override {
    if (p.ArcNum == FLastArc) return;
    FLastArc = p.ArcNum;
    Out(L"  " + p.ArcName + L" (file " + std::to_wstring(p.ArcNum) + L" of " +
        std::to_wstring(p.TotArcCnt) + L")\r\n");
  }
  void ShowUnpackProgress(const TInstallProgress& p) override {
    if (p.ArcNum == FLastUnpack) return;
    FLastUnpack = p.ArcNum;
    Out(L"  " + p.ArcName + L" (file " + std::to_wstring(p.ArcNum) + L" of " +
        std::to_wstring(p.TotArcCnt) + L")\r\n");
  }
  void ShowRestorePointText() override { Out(L"  Creating a restore point\r\n"); }
  void ShowDeviceResult(const std::wstring& uid, const std::wstring& name, uint32_t,
                        const std::wstring& text, bool needReboot) override {
    Out(uid + L"  " + text + (needReboot ? L"  restart needed" : L"") + L"  " + name + L"\r\n");
  }

 private:
  int FLastArc = 0;
  int FLastUnpack = 0;
};

}  // namespace

int RunInstall(const TParsedArgs& args) {
  bool all = args.Has(L"--all");
  std::vector<std::wstring> uids = args.Values(L"--device");
  if (all == !uids.empty() || uids.size() > 1) {
    Err(L"zelcli: install needs either --all or one --device DEVICEUID\r\n");
    return kExitUsage;
  }
  std::wstring uid = uids.empty() ? L"" : uids[0];
  if (!RunsAsAdministrator()) {
    Err(L"zelcli: installing drivers needs administrator rights (run it elevated)\r\n");
    return kExitNeedAdmin;
  }
  TCliMachine m;
  TDrvList devices;
  int code = ScanForOffers(args, m, devices);
  if (code >= 0) return code;
  SortDrvListByInstOrder(devices);
  // Hidden offers stay out of "--all" (the engine skips them too); naming the device installs
  // its offer all the same.
  int offered = 0;
  bool deviceOffered = false;
  for (const TDrvRec& d : devices) {
    if (d.nDriverDate.empty() || d.URL.empty() || (all && d.Hidden)) continue;
    ++offered;
    if (d.DeviceUID == uid) deviceOffered = true;
  }
  if (!uid.empty() && !deviceOffered) {
    Err(L"zelcli: no newer driver is offered for the device " + uid + L"\r\n");
    return kExitUsage;
  }
  if (offered == 0) {
    Out(L"All drivers are up to date; nothing to install.\r\n");
    return kExitOk;
  }

  ForceDirectories(m.Vars.PTmpDir);
  TInstallEnv ienv;
  ienv.DrvList = &devices;
  ienv.Vars = &m.Vars;
  ienv.Installed = InstalledListEnv(m.Settings, m.Vars);
  ienv.Proxy = ProxyFromSettings(m.Settings);
  ienv.Store = TSettingsStore::Of(m.Settings);
  if (!m.Settings.devput32util.empty()) ienv.Devput32Name = m.Settings.devput32util;
  if (!m.Settings.devput64util.empty()) ienv.Devput64Name = m.Settings.devput64util;
  ienv.DebugSwitch = IsDebugMode() || m.Vars.ExtInstDebug;
  ienv.AllowOlder = args.Has(L"--allow-older");
  ienv.AllowUnsigned = args.Has(L"--allow-unsigned");
  TConsoleInstallView view;
  TDrvInstallThread run(ienv, view);
  run.SingleInstallUID = uid;
  run.SavePath = m.Vars.DrvSaveDir;
  run.DrvUnzippedPath = m.Vars.DrvUnzippedDir;
  run.Isx86System = SystemIs32Bit();
  GRun = &run;
  SetConsoleCtrlHandler(OnConsoleCtrl, TRUE);
  if (GCancelled) run.Terminate();
  run.Start();
  WaitForWorker(run);
  SetConsoleCtrlHandler(OnConsoleCtrl, FALSE);
  GRun = nullptr;

  // Devices whose helper ran printed their line as it ended; the rest are named here.
  bool anyFailed = false;
  for (int i = 1; i <= devices.Count(); ++i) {
    const TDrvRec& d = devices[i];
    // A hidden offer is not part of "--all", even when its archive serves a device that is.
    if (d.nDriverDate.empty() || d.URL.empty() || (!uid.empty() && d.DeviceUID != uid) ||
        (all && d.Hidden))
      continue;
    const TInstDevListItem* item = nullptr;
    for (const TInstDevListItem& it : run.InstDevList())
      if (it.IdDev == i) item = &it;
    if (item != nullptr && item->Done) {
      if (!item->SuccInst) anyFailed = true;
      if (item->SuccInst)
        Out(d.DeviceUID + L"  signer: " +
            (item->Signer.empty() ? L"none (not signed, --allow-unsigned)" : item->Signer) +
            L"\r\n");
      else if (item->Verdict == TVerifyVerdict::NotSigned)
        Out(d.DeviceUID + L"  (install it anyway with --allow-unsigned)\r\n");
      continue;
    }
    const TArcUrlItem* arc = nullptr;
    for (const TArcUrlItem& a : run.UrlList())
      if (a.URL == d.URL) arc = &a;
    if (arc == nullptr) continue;
    anyFailed = true;
    Out(d.DeviceUID + L"  NOT INSTALLED (archive " + arc->DestFn + L": " +
        FileStatName(arc->FileStat) + L")  " + d.DevName + L"\r\n");
  }
  Out(L"Report: " + run.ReportFile() + L"\r\n");

  if (run.Cancelled) {
    Err(L"zelcli: cancelled\r\n");
    return kExitCancelled;
  }
  switch (run.ErrCode) {
    case kInstOk: break;
    case kInstNoSuchDevice:
      Err(L"zelcli: no device with the id " + uid + L" is offered a driver\r\n");
      return kExitUsage;
    case kInstNoSpace:
      Err(L"zelcli: not enough free disk space (" + std::to_wstring(run.ReqDiskSpace) +
          L" MB more needed)\r\n");
      return kExitLocalFailure;
    case kInstNoneGood:
      Err(L"zelcli: some drivers could not be installed:" + run.FailInstDevNames + L"\r\n");
      return kExitSomeFailed;
    case kInstSomeFailed: break;
    default:
      Err(L"zelcli: the installation failed (" + std::to_wstring(run.ErrCode) + L"): " +
          run.ErrMsg + L"\r\n");
      return kExitLocalFailure;
  }
  // The devices the end message names, as the install window shows them.
  TInstallMessage end = InstallOutcomeMessage(run);
  if (end.Placeholder == L"[DEVNAMES]") {
    std::wstring names = end.Value;
    while (!names.empty() && (names[0] == L'\r' || names[0] == L'\n')) names.erase(0, 1);
    while (!names.empty() && (names.back() == L'\r' || names.back() == L'\n')) names.pop_back();
    Err(L"zelcli: some drivers could not be installed:\r\n" + names + L"\r\n");
    return kExitSomeFailed;
  }
  if (anyFailed) return kExitSomeFailed;
  return run.PcNeedReboot ? kExitRestartNeeded : kExitOk;
}

}  // namespace zel::cli
