// "scan": a full scan with the real engine against the configured driver service; prints the
// offered drivers in the order the service wants them shown.
#include <cstdio>

#include "cli/CliCommands.h"
#include "cli/CliMachine.h"
#include "cli/CliScan.h"
#include "cli/ConsoleScanView.h"
#include "core/DebugLog.h"
#include "core/Settings.h"
#include "scan/ScanThread.h"
#include "service/PacketPipeline.h"
#include "service/RegList.h"

namespace zel::cli {
namespace {

std::wstring Pad(const std::wstring& s, size_t width) {
  return s.size() >= width ? s : s + std::wstring(width - s.size(), L' ');
}

// Prints the offers, the hidden ones marked as such, and returns how many were not hidden: the
// exit code is taken from this count so the summary and the code can never disagree.
int PrintOffers(const TDrvList& devices) {
  int shown = 0;
  int offered = 0;
  int hidden = 0;
  for (const TDrvRec& d : devices) {
    if (!HasOffer(d)) continue;
    ++shown;
    if (d.Hidden)
      ++hidden;
    else
      ++offered;
    Out(std::to_wstring(shown) + L". " + d.DevName + (d.Hidden ? L"  [hidden]" : L"") + L"\r\n");
    Out(L"   device:    " + d.DeviceUID + L"\r\n");
    Out(L"   class:     " + d.ClassName + L"\r\n");
    Out(L"   installed: " + Pad(d.DriverVersion.empty() ? L"-" : d.DriverVersion, 20) + L" " +
        (d.FriendlyDriverDate.empty() ? d.DriverDate : d.FriendlyDriverDate) + L"\r\n");
    Out(L"   offered:   " + Pad(d.nDriverVersion.empty() ? L"-" : d.nDriverVersion, 20) + L" " +
        (d.nDriverDate.empty() ? L"(no date)" : d.nDriverDate) + L"\r\n");
  }
  if (offered == 0)
    Out(L"All drivers are up to date.\r\n");
  else
    Out(std::to_wstring(offered) + L" newer driver(s) offered.\r\n");
  if (hidden > 0)
    Out(std::to_wstring(hidden) +
        L" hidden offer(s) not counted (zelcli unhide --device UID offers one again).\r\n");
  return offered;
}

}  // namespace

int ScanForOffers(const TParsedArgs& args, TCliMachine& m, TDrvList& devices) {
  PrepareMachine(m, args);
  bool silent = args.Has(L"--silent");

  TGUIDList classes;
  TScanEnv env;
  env.DrvList = &devices;
  env.GuidList = &classes;
  env.Settings = &m.Settings;
  env.Store = TSettingsStore::Of(m.Settings);
  env.Vars = &m.Vars;
  env.SysInfo = &m.Info;
  env.Packet = PacketEnvFrom(m.Vars);
  env.Installed = InstalledListEnv(m.Settings, m.Vars);
  env.IfaceLang = L"English (US)";
  env.FirstRun = false;
  // The console counts classes as lines; there is no gauge to slow down for.
  env.PaceProgress = false;

  TConsoleScanView view(!silent);
  TScanThread scan(env, view);
  scan.SilentScan = silent;
  scan.Start();
  WaitForWorker(scan);

  if (!scan.FatalError.empty()) {
    Err(L"zelcli: the scan failed at step " + scan.ErrLevel + L": " + scan.FatalError + L"\r\n");
    return kExitLocalFailure;
  }
  if (scan.ErrCode == 9) {
    Err(L"zelcli: the driver service could not be reached (" + scan.ErrMsg_i + L")\r\n");
    return kExitNoService;
  }
  if (scan.ErrCode > 0) {
    Err(L"zelcli: the driver service answered with error " + std::to_wstring(scan.ErrCode) +
        L" (" + std::to_wstring(scan.ApiIntErrCode) + L"): " + scan.ErrMsg + L"\r\n");
    return kExitServiceError;
  }
  if (!scan.Success) {
    Err(L"zelcli: the scan stopped at step " + scan.ErrLevel + L"\r\n");
    return kExitLocalFailure;
  }
  SortDrvListByShowOrder(devices);
  return -1;
}

int RunScan(const TParsedArgs& args) {
  TCliMachine m;
  TDrvList devices;
  int code = ScanForOffers(args, m, devices);
  if (code >= 0) return code;
  return PrintOffers(devices) > 0 ? kExitUpdatesFound : kExitOk;
}

}  // namespace zel::cli
