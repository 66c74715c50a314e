// "restore DIR [--dry-run]": puts a backup made by "backup" back, each device folder's package
// installed for the device it came from, if that device is present now.
#include <windows.h>

#include "cli/CliCommands.h"
#include "cli/CliMachine.h"
#include "core/DebugLog.h"
#include "core/FileUtil.h"
#include "core/win/Elevation.h"
#include "core/win/Error.h"
#include "core/win/WorkRoot.h"
#include "devices/DevEnum.h"
#include "install/HelperRun.h"
#include "install/backup/Restore.h"
#include "install/backup/RestoreHelper.h"
#include "install/verify/DeviceCheck.h"
#include "service/RegList.h"

namespace zel::cli {
namespace {


std::wstring FolderName(const std::wstring& folder) {
  return folder.substr(folder.find_last_of(L'\\') + 1);
}

std::wstring DeviceTitle(const TRestoreItem& item) {
  std::wstring name = item.Record.DevName.empty() ? FolderName(item.Folder) : item.Record.DevName;
  return name + L" [" + FolderName(item.Folder) + L"]";
}

// Checks each package before its helper runs: it must be for the present device and signed
// (a driver that is part of Windows by the system's catalog database). Going back to an older
// driver is the point of a restore, so age is not checked.
class TVerifyingInstaller : public TRestoreInstaller {
 public:
  TVerifyingInstaller(TRestoreInstaller& inner, const TDrvList& devices, bool allowUnsigned)
      : FInner(inner), FDevices(devices), FAllowUnsigned(allowUnsigned) {}
  void Install(TRestoreItem& item) override {
    int index = FindDrvIndex(FDevices, item.PresentUID);
    TDeviceCheckOptions options;
    options.CheckNewer = false;
    options.SystemCatalog = true;
    // The id the helper will bind must be one the INF lists for the device.
    options.OnlyId = item.HardwareID;
    std::wstring id;
    TVerifyOutcome o;
    if (index > 0) {
      o = VerifyForDevice(FDevices[index], item.InfPath, options, id);
    } else {
      o.Verdict = TVerifyVerdict::NotForDevice;
    }
    bool unsignedAllowed = o.Verdict == TVerifyVerdict::NotSigned && FAllowUnsigned;
    if (!o.Verified() && !unsignedAllowed) {
      DebugLog(L"  TRestore not verified: " + item.InfPath + L": " + o.Detail);
      item.Code = kNotVerifiedCode;
      item.Text = NotVerifiedText(o.Verdict) +
                  (o.Verdict == TVerifyVerdict::NotSigned ? L" (--allow-unsigned installs it)" : L"");
      item.NeedReboot = false;
      return;
    }
    Out(L"  signer: " + (o.Verified() ? o.Signer : std::wstring(L"none (--allow-unsigned)")) +
        L"\r\n");
    // The package's files stay held against writers (o.Held) while the helper runs.
    FInner.Install(item);
  }

 private:
  TRestoreInstaller& FInner;
  const TDrvList& FDevices;
  bool FAllowUnsigned;
};

}  // namespace

int RunRestore(const TParsedArgs& args) {
  std::wstring dir = args.Positional();
  if (dir.empty()) {
    Err(L"zelcli: restore needs the backup folder (zelcli restore DIR [--dry-run])\r\n");
    return kExitUsage;
  }
  bool dryRun = args.Has(L"--dry-run");
  if (!RunsAsAdministrator()) {
    Err(L"zelcli: restoring drivers needs administrator rights (run it elevated)\r\n");
    return kExitNeedAdmin;
  }
  DWORD attr = GetFileAttributesW(dir.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY)) {
    Err(L"zelcli: " + dir + L" is not a backup folder\r\n");
    return kExitLocalFailure;
  }
  TCliMachine m;
  PrepareMachine(m, args);

  TDrvList devices;
  TGUIDList classes;
  if (!TakeInventory(devices, classes)) return kExitLocalFailure;

  std::vector<TRestoreItem> items = PlanRestore(dir, devices);
  int ready = 0;
  for (const TRestoreItem& item : items) {
    switch (item.State) {
      case TRestoreItem::NoRecord:
        Out(L"skipped: " + FolderName(item.Folder) +
            L" (no device record: a device without a driver, or an older backup)\r\n");
        break;
      case TRestoreItem::NotPresent:
        Out(L"skipped: " + DeviceTitle(item) + L" (its device " + item.Record.DeviceUID +
            L" is not present)\r\n");
        break;
      case TRestoreItem::NoInf:
        Out(L"skipped: " + DeviceTitle(item) + L" (its INF is missing from the folder)\r\n");
        break;
      default:
        ++ready;
        Out(std::wstring(dryRun ? L"would install: " : L"to install: ") + DeviceTitle(item) +
            L"\r\n  device " + item.PresentUID + (item.ByUID ? L"" : L" (found by hardware id)") +
            L"\r\n  hardware id " + item.HardwareID + L"\r\n  INF " + item.InfPath + L"\r\n");
    }
  }
  if (dryRun || ready == 0) {
    Out(std::to_wstring(ready) + L" device(s) to restore" + (dryRun ? L" (dry run)" : L"") +
        L".\r\n");
    return kExitOk;
  }

  THelperRunOptions options;
  options.Use32 = SystemIs32Bit();
  options.DebugSwitch = IsDebugMode() || m.Vars.ExtInstDebug;
  options.Log = [](const std::wstring& line) { DebugLog(L"  TRestore " + line); };
  // The helpers run with administrator rights: from the administrators' work folder only,
  // made safe first (one run at a time), never from the user's.
  TWorkRootLock lock(m.Vars.WorkDir);
  TWorkRootResult root = lock.Held() ? PrepareWorkRoot(m.Vars.WorkDir) : TWorkRootResult();
  for (const std::wstring& p : root.Removed) DebugLog(L"  TRestore not ours, removed: " + p);
  if (!root.Ok) {
    Err(L"zelcli: the work folder " + m.Vars.WorkDir + L" cannot be used" +
        (root.Why.empty() ? L" (another run holds it)" : L": " + root.Why) + L"\r\n");
    return kExitLocalFailure;
  }
  THelperSet helpers = WriteHelpers(
      HelperFolder(m.Vars, true),
      m.Settings.devput32util.empty() ? L"devput32.exe" : m.Settings.devput32util,
      m.Settings.devput64util.empty() ? L"devput64.exe" : m.Settings.devput64util,
      HelperBytesFromResources);
  THelperRestoreInstaller helperInstaller(helpers, options, InstalledListEnv(m.Settings, m.Vars));
  TVerifyingInstaller installer(helperInstaller, devices, args.Has(L"--allow-unsigned"));
  int installed = 0, failed = 0;
  bool reboot = false;
  InstallPlanned(items, installer, [&](const TRestoreItem& item) {
    bool ok = item.State == TRestoreItem::Installed;
    (ok ? installed : failed)++;
    reboot = reboot || item.NeedReboot;
    Out(std::wstring(ok ? L"installed: " : L"failed: ") + DeviceTitle(item) + L"  " + item.Text +
        (item.NeedReboot ? L"  restart needed" : L"") + L"\r\n");
  });
  Out(std::to_wstring(installed) + L" installed, " + std::to_wstring(failed) + L" failed.\r\n");
  if (failed > 0) return kExitSomeFailed;
  return reboot ? kExitRestartNeeded : kExitOk;
}

}  // namespace zel::cli
