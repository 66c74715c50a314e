#include "cli/CliMachine.h"

#include <windows.h>

#include "core/DebugLog.h"
#include "core/Startup.h"
#include "core/win/Error.h"
#include "devices/DeviceModules.h"
#include "service/HttpProxy.h"

namespace zel::cli {
namespace {

// Only in memory: the stored settings stay as they are. The stored login belongs to the stored
// proxy and goes to no other host.
void UseProxyForThisRun(TPreferences& preferences, const std::wstring& address) {
  std::wstring host;
  unsigned port = 0;
  if (!ParseProxyAddress(address, host, port)) return;
  if (_wcsicmp(host.c_str(), preferences.ProxyHost.c_str()) != 0) {
    preferences.ProxyLogin.clear();
    preferences.ProxyPassw.clear();
  }
  preferences.UseProxy = true;
  preferences.ProxyHost = host;
  preferences.ProxyPort = std::to_wstring(port);
}

}  // namespace

std::wstring CheckProxyAddress(const std::wstring& value) {
  std::wstring host;
  unsigned port = 0;
  if (ParseProxyAddress(value, host, port)) return L"";
  return L"\"" + value + L"\" is not a proxy address HOST:PORT (a port from 1 to 65535)";
}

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
  if (args.Has(kProxyOption.Name)) UseProxyForThisRun(m.Settings, args.Value(kProxyOption.Name));
  GetSysInfo(m.Info, m.Vars);
}

bool TakeInventory(TDrvList& devices, TGUIDList& classes) {
  std::wstring level;
  TPlainDevListView listView;
  try {
    BuildDevList(devices, classes, level, listView);
  } catch (const EOSError& e) {
    Err(L"zelcli: the inventory failed at step " + level + L": " + e.Text() + L"\r\n");
    return false;
  }
  return true;
}

}  // namespace zel::cli
