#pragma once
// What both commands start from: the program's paths, settings and embedded constants, the
// optional modules, and the machine facts.
#include "cli/CliCommands.h"
#include "core/Settings.h"
#include "core/SysVars.h"
#include "devices/SysInfo.h"

namespace zel::cli {

struct TCliMachine {
  TSysVars Vars;
  TSettings Settings;
  TSysInfo Info;
};

// Options every command takes: "--dbg12" (debug mode) and "--service URL" (a driver service
// other than the one of the embedded constants). Raises EProtectedResourceError when the
// constants are missing.
void PrepareMachine(TCliMachine& m, const TArgs& args);

// The value after an option ("--service URL"); empty when absent.
std::wstring OptionValue(const TArgs& args, const wchar_t* option);

}  // namespace zel::cli
