#pragma once
// The scan as the commands that need fresh offers run it ("scan", "hide").
#include "cli/CliCommands.h"
#include "cli/CliMachine.h"
#include "devices/DrvRec.h"

namespace zel::cli {

// Prepares the machine from the shared options, runs a full scan into devices and marks the
// hidden offers. Returns -1 when the scan went through; otherwise it has said why on standard
// error and returns the exit code.
int ScanForOffers(const TParsedArgs& args, TCliMachine& m, TDrvList& devices);

}  // namespace zel::cli
