#pragma once
// The command-line front end: one table of commands sharing one signature.
#include <string>
#include <vector>

#include "core/ExitCodes.h"

namespace zel::cli {

using TArgs = std::vector<std::wstring>;

struct TCommand {
  const wchar_t* Name;
  const wchar_t* Synopsis;
  int (*Run)(const TArgs& args);
};

int RunInventory(const TArgs& args);
int RunScan(const TArgs& args);
int RunInstall(const TArgs& args);
int RunBackup(const TArgs& args);
int RunRestore(const TArgs& args);

// Writes text to standard output in the console code page (or UTF-16 to a real console).
void Out(const std::wstring& text);
void Err(const std::wstring& text);

bool HasOption(const TArgs& args, const wchar_t* option);

}  // namespace zel::cli
