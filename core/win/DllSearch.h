#pragma once
// Where the loader may look for a DLL that a program loads after start.
#include <windows.h>

namespace zel {

// First thing in every program (a constructor makes the call before any other code runs; each
// main makes it again): SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) where
// the system has it (Windows 8 and later, Vista/7 with the loader update), bound by name from
// kernel32 because XP lacks it. From then on a load by bare name - ours, or one that a system
// DLL makes on our behalf - finds only the system folder, never the program's own folder (a
// Downloads folder, for a downloaded program). True when the call was made and succeeded.
bool RestrictDllSearchToSystemFolder();

}  // namespace zel
