#include "cli/CliMachine.h"

#include <windows.h>

#include "core/DebugLog.h"
#include "core/Startup.h"
#include "devices/DeviceModules.h"

namespace zel::cli {

void PrepareMachine(TCliMachine& m, const TParsedArgs& args) {
  if (args.Has(kDebugOption.Name)) SetDebugMode(true);
  TModuleHooks hooks;
  AddDeviceModuleHooks(hooks);
  PrepareStart(m.Vars, hooks);
  // The command line shares the windowed program's data: the installed-device list is keyed
  // by that program's name.
  m.Vars.AppName = L"Zelmarine";
  ReadSettings(m.Settings);
  std::wstring service = args.Value(kServiceOption.Name);
  if (!service.empty()) m.Settings.ScanAPIHost = service;
  GetSysInfo(m.Info, m.Vars);
}

}  // namespace zel::cli
