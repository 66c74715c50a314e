#pragma once
// Starting a downloaded program or opening an address for the user. An elevated process never
// starts either itself (it would run with the administrator's full rights): it asks the
// desktop's shell, which runs with the user's everyday token, to start it.
#include <windows.h>

#include <string>

namespace zel {

class TLauncher {
 public:
  virtual ~TLauncher() = default;
  // Hands the file or address to the desktop's shell, which starts it as the signed-in user;
  // true when the shell accepted it.
  virtual bool ThroughDesktopShell(const std::wstring& target) = 0;
  // Starts it from this process, with this process's rights; true when it started.
  virtual bool Direct(const std::wstring& target, HWND owner) = 0;
};

// The system's two routes.
TLauncher& SystemLauncher();

enum class TLaunchOutcome { Started, NotStarted };

// Elevated: only through the desktop's shell (the caller then tells the user where the file is
// when it failed). Not elevated: directly, as everything else the user starts.
TLaunchOutcome StartForUser(TLauncher& launcher, bool elevated, const std::wstring& target,
                            HWND owner);

}  // namespace zel
