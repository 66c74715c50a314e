#pragma once
// The command-line front end: one table of commands sharing one signature, each with the
// table of its options (cli/ArgParser.h).
#include <string>
#include <vector>

#include "cli/ArgParser.h"
#include "core/ExitCodes.h"

namespace zel::cli {

using TArgs = std::vector<std::wstring>;

struct TCommand {
  TCommandSpec Spec;
  int (*Run)(const TParsedArgs& args);
};

// Options several commands share.
extern const TOptionSpec kDebugOption;    // --dbg12
extern const TOptionSpec kServiceOption;  // --service URL
extern const TOptionSpec kProxyOption;    // --proxy HOST:PORT

// The complaint about a --proxy value; empty when it is HOST:PORT.
std::wstring CheckProxyAddress(const std::wstring& value);

int RunInventory(const TParsedArgs& args);
int RunScan(const TParsedArgs& args);
int RunHide(const TParsedArgs& args);
int RunUnhide(const TParsedArgs& args);
int RunHidden(const TParsedArgs& args);
int RunInstall(const TParsedArgs& args);
int RunBackup(const TParsedArgs& args);
int RunRestore(const TParsedArgs& args);
int RunVerify(const TParsedArgs& args);

// Writes text to standard output in the console code page (or UTF-16 to a real console).
void Out(const std::wstring& text);
void Err(const std::wstring& text);

}  // namespace zel::cli
