// "hide", "unhide" and "hidden": the offers the user does not want to see again, kept in the
// windowed program's settings key, so both front ends hide the same offers.
#include <windows.h>

#include "cli/CliCommands.h"
#include "cli/CliMachine.h"
#include "cli/CliScan.h"
#include "core/Constants.h"
#include "core/SettingsStore.h"
#include "scan/HiddenOffers.h"

namespace zel::cli {
namespace {

// The settings key of this installation: only the constants name it, and no machine facts are
// needed to change hidden offers.
THiddenOffers StoreOfThisInstallation() {
  TConstants constants;
  LoadConstants(constants);
  return THiddenOffers(TSettingsStore::Of(constants));
}

// Device ids are compared as Windows compares them: without regard to letter case.
const TDrvRec* FindDevice(const TDrvList& devices, const std::wstring& uid) {
  for (const TDrvRec& d : devices)
    if (_wcsicmp(d.DeviceUID.c_str(), uid.c_str()) == 0) return &d;
  return nullptr;
}

std::wstring OfferText(const std::wstring& version, const std::wstring& date) {
  return (version.empty() ? L"-" : version) + L" " + (date.empty() ? L"(no date)" : date);
}

}  // namespace

int RunHide(const TParsedArgs& args) {
  const std::vector<std::wstring> uids = args.Values(L"--device");
  if (uids.empty()) {
    Err(L"zelcli: hide needs --device UID (zelcli scan shows the devices' ids)\r\n");
    return kExitUsage;
  }
  TCliMachine m;
  TDrvList devices;
  int code = ScanForOffers(args, m, devices);
  if (code >= 0) return code;
  const THiddenOffers hidden(TSettingsStore::Of(m.Settings));
  int result = kExitOk;
  for (const std::wstring& uid : uids) {
    const TDrvRec* d = FindDevice(devices, uid);
    if (d == nullptr || !HasOffer(*d)) {
      Err(L"zelcli: no update is offered for the device \"" + uid + L"\"; nothing hidden\r\n");
      result = kExitUsage;
      continue;
    }
    if (!hidden.Hide(*d)) {
      Err(L"zelcli: the hidden offer of \"" + uid + L"\" could not be stored in the settings\r\n");
      result = kExitLocalFailure;
      continue;
    }
    Out(L"Hidden: " + d->DevName + L" (" + OfferText(d->nDriverVersion, d->nDriverDate) + L")\r\n");
  }
  return result;
}

int RunUnhide(const TParsedArgs& args) {
  const std::vector<std::wstring> uids = args.Values(L"--device");
  const bool all = args.Has(L"--all");
  if (uids.empty() == !all) {
    Err(L"zelcli: unhide takes either --device UID or --all\r\n");
    return kExitUsage;
  }
  const THiddenOffers hidden = StoreOfThisInstallation();
  if (all) {
    Out(std::to_wstring(hidden.UnhideAll()) + L" hidden offer(s) offered again.\r\n");
    return kExitOk;
  }
  int result = kExitOk;
  for (const std::wstring& uid : uids) {
    if (hidden.Unhide(uid)) {
      Out(L"Offered again: " + uid + L"\r\n");
    } else {
      Err(L"zelcli: no hidden offer for the device \"" + uid + L"\"\r\n");
      result = kExitUsage;
    }
  }
  return result;
}

int RunHidden(const TParsedArgs&) {
  const std::vector<THiddenOffer> offers = StoreOfThisInstallation().List();
  int n = 0;
  for (const THiddenOffer& o : offers) {
    Out(std::to_wstring(++n) + L". " + (o.DevName.empty() ? o.DeviceUID : o.DevName) + L"\r\n");
    Out(L"   device:    " + o.DeviceUID + L"\r\n");
    Out(L"   hidden:    " + OfferText(o.Version, o.Date) + L"\r\n");
  }
  Out(offers.empty() ? L"No hidden offers.\r\n"
                     : std::to_wstring(offers.size()) + L" hidden offer(s).\r\n");
  return kExitOk;
}

}  // namespace zel::cli
