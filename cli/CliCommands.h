#pragma once
// The command-line front end: one table of commands sharing one signature.
#include <string>
#include <vector>

namespace zel::cli {

// Exit codes a script can rely on.
enum TExitCode : int {
  kExitOk = 0,             // done; a scan found nothing newer
  kExitUpdatesFound = 1,   // a scan found newer drivers
  kExitUsage = 2,          // unknown command or bad arguments
  kExitNoService = 3,      // the driver service could not be reached
  kExitServiceError = 4,   // the driver service answered with an error code
  kExitLocalFailure = 5,   // inventory, settings or constants failed on this machine
};

using TArgs = std::vector<std::wstring>;

struct TCommand {
  const wchar_t* Name;
  const wchar_t* Synopsis;
  int (*Run)(const TArgs& args);
};

int RunInventory(const TArgs& args);
int RunScan(const TArgs& args);

// Writes text to standard output in the console code page (or UTF-16 to a real console).
void Out(const std::wstring& text);
void Err(const std::wstring& text);

bool HasOption(const TArgs& args, const wchar_t* option);

}  // namespace zel::cli
