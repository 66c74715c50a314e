// zelcli.exe: the scan and the inventory without windows, for unattended use and tests.
#include <windows.h>

#include <exception>

#include "cli/CliCommands.h"
#include "core/text/Convert.h"
#include "core/win/DllSearch.h"
#include "core/win/Error.h"

namespace zel::cli {

// The options several commands share. The last field is the value check: it returns a complaint,
// empty when the value is accepted.
const TOptionSpec kDebugOption = {
    L"--dbg12", nullptr, L"debug mode: debug log and packet dumps in the private temporary folder",
    false, nullptr};
const TOptionSpec kServiceOption = {L"--service", L"URL",
                                    L"the driver service to ask instead of the built-in address",
                                    false, CheckHttpUrl};
const TOptionSpec kProxyOption = {
    L"--proxy", L"HOST:PORT",
    L"go through this proxy for this run instead of the one stored in the settings", false,
    CheckProxyAddress};

namespace {

// Of all the options, only this one has its fourth field set, and it is the one described as
// repeatable.
const TOptionSpec kDeviceOption = {L"--device", L"UID",
                                   L"the device (its id as \"zelcli scan\" shows it); repeatable",
                                   true, nullptr};
const TOptionSpec kSilentOption = {
    L"--silent", nullptr,
    L"ask nothing: up to 10 attempts 5 seconds apart when the service is away", false, nullptr};

const TOptionSpec kAllowUnsignedOption = {
    L"--allow-unsigned", nullptr,
    L"also install packages that carry no catalog (a catalog that is there is always checked)",
    false, nullptr};
const TOptionSpec kAllowOlderOption = {
    L"--allow-older", nullptr, L"also when the package is not newer than the installed driver",
    false, nullptr};

// Help lists the commands in this order, and wmain finds a command by its exact name. A spec gives
// the name, the summary, the options, then a positional placeholder and a flag that are set only
// for verify, backup and restore.
const TCommand kCommands[] = {
    {{L"inventory", L"machine facts, device classes and devices", {kDebugOption}, nullptr, false},
     RunInventory},
    {{L"scan",
      L"full scan against the driver service; prints the offers in show order",
      {kSilentOption, kDebugOption, kServiceOption, kProxyOption},
      nullptr,
      false},
     RunScan},
    {{L"hide",
      L"scans, then stops offering the device's current offer (a newer one is offered again)",
      {kDeviceOption, kSilentOption, kDebugOption, kServiceOption, kProxyOption},
      nullptr,
      false},
     RunHide},
    {{L"unhide",
      L"offers hidden updates again",
      {kDeviceOption, {L"--all", nullptr, L"every hidden offer", false, nullptr}},
      nullptr,
      false},
     RunUnhide},
    {{L"hidden", L"lists the hidden offers", {}, nullptr, false}, RunHidden},
    {{L"install",
      L"scans, then installs the offered drivers of every device or of one (needs administrator rights)",
      {{L"--all", nullptr, L"every device with an offered driver", false, nullptr},
       kDeviceOption, kAllowOlderOption, kAllowUnsignedOption, kSilentOption, kDebugOption,
       kServiceOption, kProxyOption},
      nullptr,
      false},
     RunInstall},
    {{L"verify",
      L"checks a driver package (a folder or a .zip) against a present device: for the device, "
      L"newer, signed; installs nothing",
      {kDeviceOption, kAllowOlderOption, kDebugOption},
      L"PATH",
      true},
     RunVerify},
    {{L"backup", L"every device's driver files into a folder per device under DIR",
      {kDebugOption}, L"DIR", true},
     RunBackup},
    {{L"restore",
      L"a backup's drivers back onto the devices they came from (needs administrator rights)",
      {{L"--dry-run", nullptr, L"list what would be installed; run nothing", false, nullptr},
       kAllowUnsignedOption, kDebugOption},
      L"DIR",
      true},
     RunRestore},
};

// The match is exact and case-sensitive, so "Scan" is reported as an unknown command.
const TCommand* FindCommand(const std::wstring& name) {
  for (const TCommand& c : kCommands)
    if (name == c.Spec.Name) return &c;
  return nullptr;
}

// Lists every exit code from kExitOk through kExitNeedAdmin, each with its text.
std::wstring ExitCodeLines() {
  std::wstring text;
  for (int code = kExitOk; code <= kExitNeedAdmin; ++code)
    text += L"  " + std::to_wstring(code) + L"  " + ExitCodeText(code) + L"\r\n";
  text += L"  (6 wins over 7 when both apply)\r\n";
  return text;
}

// First the synopsis of every command, then each command's options, then the exit codes.
void PrintHelp() {
  std::wstring text = L"Usage: zelcli <command> [options]\r\n\r\nCommands:\r\n";
  for (const TCommand& c : kCommands)
    text += L"  zelcli " + CommandSynopsis(c.Spec) + L"\r\n      " + c.Spec.Summary + L"\r\n";
  for (const TCommand& c : kCommands)
    text += L"\r\nOptions of " + std::wstring(c.Spec.Name) + L":\r\n" + OptionLines(c.Spec);
  text += L"\r\nzelcli --help, or zelcli <command> --help, shows this text.\r\n";
  text += L"\r\nExit codes:\r\n" + ExitCodeLines();
  Out(text);
}

void PrintCommandHelp(const TCommand& c) {
  Out(L"Usage: zelcli " + CommandSynopsis(c.Spec) + L"\r\n" + c.Spec.Summary + L"\r\n\r\n" +
      L"Options:\r\n" + OptionLines(c.Spec) + L"\r\nExit codes:\r\n" + ExitCodeLines());
}

// Matches --help, -h and help in any letter case, and "/?" exactly.
bool IsHelpWord(const std::wstring& w) {
  return _wcsicmp(w.c_str(), L"--help") == 0 || _wcsicmp(w.c_str(), L"-h") == 0 || w == L"/?" ||
         _wcsicmp(w.c_str(), L"help") == 0;
}

}  // namespace

// GetConsoleMode succeeds only on a console handle, which gets the UTF-16 text directly.
// Redirected output, to a file or a pipe, is converted by WideToOem and written as bytes. Write
// errors are ignored.
void Out(const std::wstring& text) {
  HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(h, &mode)) {
    WriteConsoleW(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  } else {
    std::string bytes = WideToOem(text);
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
}

// Error text is always converted to bytes, even when it goes to a console.
void Err(const std::wstring& text) {
  HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
  std::string bytes = WideToOem(text);
  DWORD written = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace zel::cli

int wmain(int argc, wchar_t** argv) {
  using namespace zel;
  using namespace zel::cli;
  // This is done before any other call, so the DLLs loaded afterwards come from the system folder.
  RestrictDllSearchToSystemFolder();
  // With no command, help is printed but the run counts as a usage error.
  if (argc < 2) {
    PrintHelp();
    return kExitUsage;
  }
  std::wstring name = argv[1];
  // A help word is recognised only in the command position here. "zelcli scan --help" is handled
  // later through HelpAsked, after parsing.
  if (IsHelpWord(name)) {
    PrintHelp();
    return kExitOk;
  }
  const TCommand* command = FindCommand(name);
  if (command == nullptr) {
    Err(L"zelcli: unknown command \"" + name + L"\" (zelcli --help lists them)\r\n");
    return kExitUsage;
  }
  TParsedArgs args;
  // Only the words after the command name are parsed, against that command's own option table.
  std::wstring complaint = ParseArgs(command->Spec, TArgs(argv + 2, argv + argc), args);
  if (!complaint.empty()) {
    Err(L"zelcli: " + complaint + L"\r\n");
    return kExitUsage;
  }
  if (args.HelpAsked()) {
    PrintCommandHelp(*command);
    return kExitOk;
  }
  // An exception that escapes a command is printed and ends the run with kExitLocalFailure.
  // EOSError is caught first so that its own Text is used.
  try {
    return command->Run(args);
  } catch (const zel::EOSError& e) {
    Err(L"zelcli: " + e.Text() + L"\r\n");
  } catch (const std::exception& e) {
    // what() is treated as UTF-8 and widened for output.
    Err(L"zelcli: " + zel::Utf8ToWide(e.what()) + L"\r\n");
  }
  return kExitLocalFailure;
}
