#include "cli/CliMachine.h"

#include <windows.h>

#include "core/DebugLog.h"
#include "core/Startup.h"
#include "devices/DeviceModules.h"

namespace zel::cli {

std::wstring OptionValue(const TArgs& args, const wchar_t* option) {
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (_wcsicmp(args[i].c_str(), option) == 0) return args[i + 1];
  return L"";
}

void PrepareMachine(TCliMachine& m, const TArgs& args) {
  if (HasOption(args, L"--dbg12")) SetDebugMode(true);
  TModuleHooks hooks;
  AddDeviceModuleHooks(hooks);
  PrepareStart(m.Vars, hooks);
  // The command line shares the windowed program's data: the installed-device list is keyed
  // by that program's name.
  m.Vars.AppName = L"Zelmarine";
  ReadSettings(m.Settings);
  std::wstring service = OptionValue(args, L"--service");
  if (!service.empty()) m.Settings.ScanAPIHost = service;
  GetSysInfo(m.Info, m.Vars);
}

}  // namespace zel::cli
