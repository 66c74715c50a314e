// zelcli.exe: the scan and the inventory without windows, for unattended use and tests.
#include <windows.h>

#include <exception>

#include "cli/CliCommands.h"
#include "core/text/Convert.h"
#include "core/win/Error.h"

namespace zel::cli {
namespace {

const TCommand kCommands[] = {
    {L"inventory", L"inventory            devices, device classes and machine facts", RunInventory},
    {L"scan", L"scan [--silent]      full scan against the driver service; prints the offers",
     RunScan},
    {L"install", L"install --all | --device DEVICEUID   scan, then install the offered drivers",
     RunInstall},
    {L"backup", L"backup DIR           every device's driver files into a folder per device",
     RunBackup},
    {L"restore", L"restore DIR [--dry-run]   a backup's drivers back onto the devices they came from",
     RunRestore},
};

void PrintHelp() {
  Out(L"Usage: zelcli <command> [options]\r\n\r\nCommands:\r\n");
  for (const TCommand& c : kCommands) Out(L"  " + std::wstring(c.Synopsis) + L"\r\n");
  Out(L"\r\nOptions of scan:\r\n"
      L"  --silent   no questions: up to 10 attempts 5 seconds apart when the service is away\r\n"
      L"  --dbg12    debug mode: debug log and packet dumps in the private temporary folder\r\n"
      L"\r\nExit codes:\r\n"
      L"  0  done; the scan found no newer driver\r\n"
      L"  1  the scan found newer drivers\r\n"
      L"  2  unknown command or bad arguments\r\n"
      L"  3  the driver service could not be reached\r\n"
      L"  4  the driver service answered with an error\r\n"
      L"  5  a local failure (inventory, settings, embedded constants)\r\n");
}

}  // namespace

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

void Err(const std::wstring& text) {
  HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
  std::string bytes = WideToOem(text);
  DWORD written = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

bool HasOption(const TArgs& args, const wchar_t* option) {
  for (const std::wstring& a : args)
    if (_wcsicmp(a.c_str(), option) == 0) return true;
  return false;
}

}  // namespace zel::cli

int wmain(int argc, wchar_t** argv) {
  using namespace zel;
  using namespace zel::cli;
  if (argc < 2 || HasOption(TArgs(argv + 1, argv + argc), L"--help") ||
      HasOption(TArgs(argv + 1, argv + 2), L"help")) {
    PrintHelp();
    return argc < 2 ? kExitUsage : kExitOk;
  }
  std::wstring name = argv[1];
  for (const TCommand& c : kCommands) {
    if (name == c.Name) {
      try {
        return c.Run(TArgs(argv + 2, argv + argc));
      } catch (const zel::EOSError& e) {
        Err(L"zelcli: " + e.Text() + L"\r\n");
      } catch (const std::exception& e) {
        Err(L"zelcli: " + zel::Utf8ToWide(e.what()) + L"\r\n");
      }
      return kExitLocalFailure;
    }
  }
  Err(L"zelcli: unknown command \"" + name + L"\" (zelcli --help lists them)\r\n");
  return kExitUsage;
}
