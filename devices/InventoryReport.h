#pragma once
// The inventory and the machine facts as plain text, one "Name: value" line each: what the
// diagnostic prints (and the command line's inventory command).
#include <string>

#include "devices/DrvRec.h"
#include "devices/SysInfo.h"

namespace zel {

std::wstring SysInfoReport(const TSysInfo& info);
std::wstring InventoryReport(const TDrvList& drvList, const TGUIDList& guidList);

}  // namespace zel
