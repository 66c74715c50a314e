// "scan": a full scan with the real engine against the configured driver service; prints the
// offered drivers in the order the service wants them shown.
#include <cstdio>

#include "cli/CliCommands.h"
#include "cli/CliMachine.h"
#include "cli/ConsoleScanView.h"
#include "core/DebugLog.h"
#include "core/Settings.h"
#include "devices/ScanThread.h"
#include "service/PacketPipeline.h"
#include "service/RegList.h"

namespace zel::cli {
namespace {

std::wstring Pad(const std::wstring& s, size_t width) {
  return s.size() >= width ? s : s + std::wstring(width - s.size(), L' ');
}

void PrintOffers(const TDrvList& devices) {
  int shown = 0;
  for (const TDrvRec& d : devices) {
    if (d.nDriverDate.empty()) continue;
    ++shown;
    Out(std::to_wstring(shown) + L". " + d.DevName + L"\r\n");
    Out(L"   class:     " + d.ClassName + L"\r\n");
    Out(L"   installed: " + Pad(d.DriverVersion.empty() ? L"-" : d.DriverVersion, 20) + L" " +
        (d.FriendlyDriverDate.empty() ? d.DriverDate : d.FriendlyDriverDate) + L"\r\n");
    Out(L"   offered:   " + Pad(d.nDriverVersion, 20) + L" " + d.nDriverDate + L"\r\n");
  }
  if (shown == 0) Out(L"All drivers are up to date.\r\n");
  else Out(std::to_wstring(shown) + L" newer driver(s) offered.\r\n");
}

}  // namespace

int RunScan(const TArgs& args) {
  TCliMachine m;
  PrepareMachine(m, args);
  bool silent = HasOption(args, L"--silent");

  TDrvList devices;
  TGUIDList classes;
  TScanEnv env;
  env.DrvList = &devices;
  env.GuidList = &classes;
  env.Settings = &m.Settings;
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
  if (scan.ErrCode == kErrCodeServiceFault) {
    Err(L"zelcli: the driver service sent an unusable answer: " + scan.ErrMsg + L"\r\n");
    return kExitServiceError;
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
  PrintOffers(devices);
  return m.Settings.odDrivers > 0 ? kExitUpdatesFound : kExitOk;
}

}  // namespace zel::cli
