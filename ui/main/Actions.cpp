// Installing and backing up from the main window: the rights check, the elevated restart, the
// install and backup windows and the schedules that open them after a restart.
#include "core/CommandLine.h"
#include "core/DebugLog.h"
#include "core/SingleRun.h"
#include "core/win/Elevation.h"
#include "install/HelperRun.h"
#include "service/DevListFile.h"
#include "service/HttpProxy.h"
#include "service/RegList.h"
#include "ui/dialogs/InfoForm.h"
#include "ui/dialogs/WaitForm.h"
#include "ui/lang/Lang.h"
#include "ui/main/MainForm.h"

namespace zel::ui {

namespace {

// The device to install after an elevated restart (empty: all), and the account that asked for
// it. Settings live in the user's own registry: an elevation that comes up under another
// account sees neither, which tells it from "nothing scheduled".
constexpr wchar_t kSchedId[] = L"sched_drvinstid";
constexpr wchar_t kSchedAccount[] = L"sched_drvinstacct";

}  // namespace

void TMainForm::CreateActionForms() {
  FDrvInstallForm = std::make_unique<TDrvInstallForm>(Hwnd());
  TDrvInstallForm& inst = *FDrvInstallForm;
  inst.CenterWindow = Hwnd();
  inst.SavePath = FVars.DrvSaveDir;
  inst.UnzippedPath = FVars.DrvUnzippedDir;
  inst.Isx86System = FInfo.WindowsTypeEx.Is3264 != L"64";
  inst.EndProgram = [this] { ExitProgram(); };
  inst.MakeEnv = [this] {
    TInstallEnv env;
    env.DrvList = &FDrvList;
    env.Vars = &FVars;
    env.Installed = InstalledListEnv(FSettings, FVars);
    env.Proxy = ProxyFromSettings(FSettings);
    env.Store = FStore;
    if (!FSettings.devput32util.empty()) env.Devput32Name = FSettings.devput32util;
    if (!FSettings.devput64util.empty()) env.Devput64Name = FSettings.devput64util;
    env.DebugSwitch = IsDebugMode() || FVars.ExtInstDebug;
    if (FEnv.AdjustInstallEnv) FEnv.AdjustInstallEnv(env);
    return env;
  };
  FDrvBkpForm = std::make_unique<TDrvBkpForm>(Hwnd());
  FDrvBkpForm->CenterWindow = Hwnd();
  FDrvBkpForm->MakeEnv = [this] {
    TBackupEnv env;
    env.DrvList = &FDrvList;
    env.Vars = &FVars;
    return env;
  };
}

bool TMainForm::NeedsElevation() const {
  const TElevationHooks& h = FEnv.Elevation;
  const bool vista = h.VistaOrLater ? h.VistaOrLater() : FInfo.WindowsTypeEx.MajorVers > 5;
  if (!vista) return false;
  return !(h.Elevated ? h.Elevated() : RunsAsAdministrator());
}

std::wstring TMainForm::AccountId() const {
  return FEnv.Elevation.AccountId ? FEnv.Elevation.AccountId() : ProcessAccountSid();
}

bool TMainForm::ActionRunning() const {
  return FScanThreadWork || FDrvInstallForm->DrvInstThreadWork || FDrvBkpForm->BkpThreadWork;
}

bool TMainForm::RestartWithRights(std::wstring params) {
  if (IsDebugMode()) params += L" /dbg12";
  return FEnv.Elevation.Restart ? FEnv.Elevation.Restart(params)
                                : RestartElevated(params, Hwnd(), FVars.AppExe, FVars.AppDir);
}

bool TMainForm::AskForRights() {
  const std::wstring question = lang::Msg(L"strrsNeedAdminPriv");
  const bool yes = FEnv.Elevation.Ask ? FEnv.Elevation.Ask(Hwnd(), question) : ConfirmYesNo(Hwnd(), question);
  return yes;
}

void TMainForm::DoInstallDriver(const std::wstring& uid) {
  DebugLog(L"  TMainForm install requested for " + (uid.empty() ? std::wstring(L"all") : uid));
  // The device list must stay as it is while a run reads it: never over a scan or a backup.
  if (ActionRunning()) {
    DebugLog(L"  TMainForm busy: install not started");
    return;
  }
  if (NeedsElevation()) {
    if (!AskForRights()) return;
    try {
      SaveDevListXML(FDrvList, false, FVars.PTmpDir + L"\\devlist.xml");
    } catch (...) {
      DebugLog(L"  TMainForm devlist.xml not written: no elevated restart");
      ShowCommonError(lang::Msg(L"strrsNoSavedResults"));
      return;
    }
    FStore.WriteFlagStr(kSchedId, uid);
    FStore.WriteFlagStr(kSchedAccount, AccountId());
    if (RestartWithRights(L"/lr /ai /waitpar " + TSingleRun::ParentSwitch())) {
      ExitProgram();
    } else {
      // Declined at the prompt: nothing is scheduled any more.
      FStore.DeleteFlag(kSchedId);
      FStore.DeleteFlag(kSchedAccount);
    }
    return;
  }
  FScanThreadWork = true;
  ui::ShowWait(Hwnd(), false);
  FDrvInstallForm->DrvInstUID = uid;
  FDrvInstallForm->DoInstall();
  ui::CloseWait();
  FScanThreadWork = false;
  DebugLog(FDrvInstallForm->NeedRescan ? L"  TMainForm rescan asked" : L"  TMainForm no rescan asked");
  if (FExiting) return;
  if (FDrvInstallForm->NeedRescan && !FScanThreadWork) {
    CurrPg = 1;
    CurrSubPg = 2;
    SetActivePage(1, 2, true);
  }
}

void TMainForm::BackupButtonClick() {
  DebugLog(L"  TMainForm backup requested");
  if (ActionRunning()) {
    DebugLog(L"  TMainForm busy: backup not started");
    return;
  }
  if (NeedsElevation()) {
    if (!AskForRights()) return;
    if (RestartWithRights(L"/ab")) ExitProgram();
    return;
  }
  OpenBackupWindow();
}

void TMainForm::OpenBackupWindow() {
  if (ActionRunning()) return;
  // The device list must not change while the worker copies from it.
  FScanThreadWork = true;
  ui::ShowWait(Hwnd(), false);
  FDrvBkpForm->ShowBkp();
  ui::CloseWait();
  FScanThreadWork = false;
}

bool TMainForm::CheckScheduledInstall() {
  const std::wstring account = FStore.ReadFlagStr(kSchedAccount);
  FScheduledUID = FStore.ReadFlagStr(kSchedId);
  // Read once: a later start with the same switches installs nothing by mistake.
  FStore.DeleteFlag(kSchedId);
  FStore.DeleteFlag(kSchedAccount);
  bool ours = !account.empty() && account == AccountId();
  if (ours && !FScheduledUID.empty()) {
    bool found = false;
    for (const TDrvRec& d : FDrvList)
      if (d.DeviceUID == FScheduledUID && !d.nDriverDate.empty()) found = true;
    ours = found;
  }
  if (!ours) {
    DebugLog(L"  TMainForm scheduled install not found in this account (marker: " + account + L")");
    FResultsNoteId = L"strrsElevatedOtherAccount";
    FNoSavedList = true;
  }
  return ours;
}

}  // namespace zel::ui
