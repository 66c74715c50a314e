#pragma once
// The libraries the programs link through delay-import libraries (cmake/DelayLoad.cmake): each
// comes from the system folder by full path, never by the loader's search, and a library or
// function the system lacks is logged in the module-load log and stood in for, so the program
// goes on as it does without any other optional module.
#include <string>

namespace zel {

// Loads every delay-linked library from the system folder now and checks each function the
// programs use, logging what is missing. The start calls it only where the loader's search could
// not be limited to the system folder (see LoadModules); elsewhere each library loads at its
// first call, and a missing function is logged then.
void BindDelayLoadedModules();

// What the delay-load hooks do for one library: its handle from the system folder, or null
// when it cannot be loaded there (logged; the caller then stands in for its functions).
void* LoadDelayedLibrary(const std::string& dll);

// The stand-in for a function the system lacks: sets ERROR_PROC_NOT_FOUND and returns 0, taking
// the function's arguments off the stack as the function itself would. Null for a function that
// is not delay-linked.
void* MissingFunctionStandIn(const std::string& dll, const std::string& function);

}  // namespace zel
