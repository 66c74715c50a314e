// "inventory": the machine facts and every device with its driver, as the scan sees them.
#include "cli/CliCommands.h"
#include "cli/CliMachine.h"
#include "core/win/Error.h"
#include "devices/DevEnum.h"
#include "devices/InventoryReport.h"

namespace zel::cli {

int RunInventory(const TParsedArgs& args) {
  TCliMachine m;
  PrepareMachine(m, args);
  Out(SysInfoReport(m.Info));
  TDrvList devices;
  TGUIDList classes;
  if (!TakeInventory(devices, classes)) return kExitLocalFailure;
  Out(InventoryReport(devices, classes));
  return kExitOk;
}

}  // namespace zel::cli
