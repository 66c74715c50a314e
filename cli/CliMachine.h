#pragma once
// What both commands start from: the program's paths, settings and embedded constants, the
// optional modules, and the machine facts.
#include "cli/CliCommands.h"
#include "core/Settings.h"
#include "core/SysVars.h"
#include "devices/DevEnum.h"
#include "devices/SysInfo.h"

namespace zel::cli {

struct TCliMachine {
  TSysVars Vars;
  TSettings Settings;
  TSysInfo Info;
};

// Reads the shared options when the command has them: "--dbg12" (debug mode), "--service
// URL" (a driver service other than the one of the embedded constants) and "--proxy HOST:PORT"
// (that proxy instead of the stored one, for this run). Raises
// EProtectedResourceError when the constants are missing.
void PrepareMachine(TCliMachine& m, const TParsedArgs& args);

// The machine's devices and classes for a command that works on them; false, with the failing
// step printed, when the inventory failed (the command then ends with kExitLocalFailure).
bool TakeInventory(TDrvList& devices, TGUIDList& classes);

}  // namespace zel::cli
