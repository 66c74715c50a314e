#pragma once
// Command-line switches and the elevated restart.
#include <windows.h>

#include <string>
#include <vector>

namespace zel {

// True when a parameter after the program name is "-" or "/" followed by the name, compared
// without regard to case. Parameters without such a prefix are not switches.
bool HasSwitchIn(const std::vector<std::wstring>& args, const std::wstring& name);
// The same on the process's own command line.
bool HasSwitch(const std::wstring& name);
// The value of a parameter "/name:VALUE" (or "-name:VALUE"), the name compared without regard to
// case; empty when there is none. The first such parameter counts.
std::wstring SwitchValueIn(const std::vector<std::wstring>& args, const std::wstring& name);
// The same on the process's own command line.
std::wstring SwitchValue(const std::wstring& name);
// The parameters of the process's own command line, the program name first.
std::vector<std::wstring> CommandLineArgs();

// Starts the program file through the shell with the verb "runas", the parameters and its own
// folder as working folder, owned by the given window, without waiting. When the start worked
// the current run ends through the normal shutdown (a quit message to this thread's loop, so
// settings are written on the way out) and the result is true. When it did not (the user
// declined the elevation prompt) the program stays and the result is false.
bool RestartElevated(const std::wstring& parameters, HWND owner, const std::wstring& appExe,
                     const std::wstring& appDir);

}  // namespace zel
