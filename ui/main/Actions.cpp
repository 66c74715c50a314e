// Installing and backing up from the main window: the rights check, the elevated restart, the
// install and backup windows and the schedules that open them after a restart.
#include <algorithm>

#include "core/CommandLine.h"
#include "core/DebugLog.h"
#include "core/SingleRun.h"
#include "core/win/Elevation.h"
#include "install/HelperRun.h"
#include "scan/SavedDrvList.h"
#include "service/DevListFile.h"
#include "service/HttpProxy.h"
#include "service/RegList.h"
#include "ui/dialogs/InfoForm.h"
#include "ui/dialogs/WaitForm.h"
#include "ui/lang/Lang.h"
#include "ui/main/MainForm.h"

namespace zel::ui {

namespace {
// Holds the busy guard of the shared lists for a scope, exceptions included.
struct TBusyScope {
  explicit TBusyScope(bool& flag) : Flag(flag) { Flag = true; }
  ~TBusyScope() { Flag = false; }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;
  bool& Flag;
};
}  // namespace

namespace {

// The device to install after an elevated restart (empty: all), and the account that asked for
// it. Settings live in the user's own registry: an elevation that comes up under another
// account sees neither, which tells it from "nothing scheduled".
constexpr wchar_t kSchedId[] = L"sched_drvinstid";
constexpr wchar_t kSchedAccount[] = L"sched_drvinstacct";

std::wstring ReplaceFirst(std::wstring text, const std::wstring& what, const std::wstring& with) {
  const size_t at = text.find(what);
  if (at != std::wstring::npos) text.replace(at, what.size(), with);
  return text;
}

}  // namespace

TDrvInstallForm& TMainForm::DrvInstallForm() {
  CreateInstallForm();
  return *FDrvInstallForm;
}

TDrvBkpForm& TMainForm::DrvBkpForm() {
  CreateBackupForm();
  return *FDrvBkpForm;
}

// Made at their first use: the start shows neither.
void TMainForm::CreateInstallForm() {
  if (FDrvInstallForm) return;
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
    // Packages without a catalog install only when the user says so, asked anew every run.
    env.ConfirmUnsigned = [](const std::wstring& names) {
      return ShowCommonQuestion(ReplaceFirst(lang::Msg(L"strrsInstallUnsigned"), L"[DEVNAMES]", names));
    };
    if (FEnv.AdjustInstallEnv) FEnv.AdjustInstallEnv(env);
    return env;
  };
}

void TMainForm::CreateBackupForm() {
  if (FDrvBkpForm) return;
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

bool TMainForm::Distrusted() const {
  return FEnv.Elevation.ElevatedToken ? FEnv.Elevation.ElevatedToken() : zel::RunsElevated();
}

std::wstring TMainForm::AccountId() const {
  return FEnv.Elevation.AccountId ? FEnv.Elevation.AccountId() : ProcessAccountSid();
}

bool TMainForm::ActionRunning() const {
  return FScanThreadWork || (FDrvInstallForm && FDrvInstallForm->DrvInstThreadWork) ||
         (FDrvBkpForm && FDrvBkpForm->BkpThreadWork);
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
  // After an elevated hand-over "all" means the devices it named, not every fresh offer: the
  // others are kept out of this run by the hidden mark and get it back afterwards.
  std::vector<int> keptOut;
  if (uid.empty() && !FHandOverNamed.empty()) {
    for (int i = 1; i <= FDrvList.Count(); ++i) {
      TDrvRec& d = FDrvList[i];
      if (d.nDriverDate.empty() || d.Hidden) continue;
      if (std::find(FHandOverNamed.begin(), FHandOverNamed.end(), d.DeviceUID) != FHandOverNamed.end()) continue;
      d.Hidden = true;
      keptOut.push_back(i);
    }
  }
  FHandOverNamed.clear();
  {
    // The window's state comes back however the run ends, an exception included.
    TBusyScope busy(FScanThreadWork);
    ui::TWaitScope cover(Hwnd(), false);
    struct TKeptOut {
      TDrvList& List;
      const std::vector<int>& Rows;
      ~TKeptOut() {
        for (int i : Rows) List[i].Hidden = false;
      }
    } restore{FDrvList, keptOut};
    DrvInstallForm().DrvInstUID = uid;
    DrvInstallForm().DoInstall();
  }
  if (!FExiting) SayOffersGone();
  DebugLog(FDrvInstallForm->NeedRescan ? L"  TMainForm rescan asked" : L"  TMainForm no rescan asked");
  if (FExiting) return;
  if (FDrvInstallForm->NeedRescan && !FScanThreadWork) ScanNow();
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
  TBusyScope busy(FScanThreadWork);
  ui::TWaitScope cover(Hwnd(), false);
  DrvBkpForm().ShowBkp();
}

bool TMainForm::CheckScheduledInstall() {
  const std::wstring account = FStore.ReadFlagStr(kSchedAccount);
  FScheduledUID = FStore.ReadFlagStr(kSchedId);
  // Read once: a later start with the same switches installs nothing by mistake.
  FStore.DeleteFlag(kSchedId);
  FStore.DeleteFlag(kSchedAccount);
  bool ours = !account.empty() && account == AccountId();
  // Elevated, the list the device is looked up in is the fresh scan's, which comes later.
  if (ours && !FScheduledUID.empty() && !Distrusted()) {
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

bool TMainForm::BeginElevatedHandOver() {
  FHandOverNamed.clear();
  FOffersGone.clear();
  if (!CheckScheduledInstall()) return false;
  if (!FScheduledUID.empty()) {
    FHandOverNamed.push_back(FScheduledUID);
  } else {
    // The saved list is the user's file: it only says WHICH devices were chosen. Addresses,
    // digests, sizes, hardware ids and INF paths all come from the scan that follows.
    try {
      for (const TDrvRec& d : LoadSavedDrvRecs(FVars.PTmpDir + L"\\devlist.xml"))
        if (!d.nDriverDate.empty() && !d.DeviceUID.empty() &&
            std::find(FHandOverNamed.begin(), FHandOverNamed.end(), d.DeviceUID) == FHandOverNamed.end())
          FHandOverNamed.push_back(d.DeviceUID);
    } catch (...) {
      DebugLog(L"  TMainForm saved device list not read: nothing named");
      FHandOverNamed.clear();
    }
    if (FHandOverNamed.empty()) {
      FResultsNoteId = L"strrsNoSavedResults";
      FNoSavedList = true;
      return false;
    }
  }
  DebugLog(L"  TMainForm elevated: " + std::to_wstring(FHandOverNamed.size()) + L" named device(s), scanning afresh");
  FHandOverScan = true;
  return true;
}

void TMainForm::FinishElevatedHandOver() {
  std::vector<std::wstring> offered;
  FOffersGone.clear();
  for (const std::wstring& uid : FHandOverNamed) {
    const int i = FindDrvIndex(FDrvList, uid);
    const TDrvRec* d = i > 0 ? &FDrvList[i] : nullptr;
    if (d && !d->nDriverDate.empty() && !d->URL.empty()) {
      // Hidden since the hand-over was made: left alone, as the unelevated run would have.
      if (!d->Hidden || !FScheduledUID.empty()) offered.push_back(uid);
    } else {
      FOffersGone.push_back(d && !d->DevName.empty() ? d->DevName : uid);
    }
  }
  FHandOverNamed = offered;
  if (offered.empty()) {
    DebugLog(L"  TMainForm elevated: no named device has a fresh offer");
    SayOffersGone();
    return;
  }
  SetTimer(Hwnd(), kAutoDrvInstallTimer, 1000, nullptr);
}

void TMainForm::SayOffersGone() {
  if (FOffersGone.empty()) return;
  std::wstring names;
  for (const std::wstring& n : FOffersGone) names += (names.empty() ? L"" : L"\r\n") + n;
  FOffersGone.clear();
  ShowCommonInfo(ReplaceFirst(lang::Msg(L"strrsOfferGone"), L"[DEVNAMES]", names));
}

bool TMainForm::StartForTheUser(const std::wstring& target) {
  TLauncher& launcher = FEnv.Launcher ? *FEnv.Launcher : SystemLauncher();
  if (StartForUser(launcher, Distrusted(), target, Hwnd()) == TLaunchOutcome::Started) return true;
  if (Distrusted()) ShowCommonInfo(ReplaceFirst(lang::Msg(L"strrsOpenYourself"), L"[PATH]", target));
  return false;
}

}  // namespace zel::ui
