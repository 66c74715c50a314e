// devput32.exe / devput64.exe: one driver package bound to one hardware id per run.
#include <windows.h>

#include <exception>
#include <string>
#include <vector>

#include "core/text/Convert.h"
#include "core/win/DllSearch.h"
#include "devput/DevputRun.h"

int wmain(int argc, wchar_t** argv) {
  zel::RestrictDllSearchToSystemFolder();
  zel::TStdoutConsole console;
  try {
    std::vector<std::wstring> args(argv, argv + argc);
    zel::TNewdevInstallCall call;
    return static_cast<int>(zel::RunDevput(args, sizeof(void*) == 8, call, console));
  } catch (const std::exception& e) {
    console.WriteLine(std::string("Unexpected fault: ") + e.what());
  } catch (...) {
    console.WriteLine("Unexpected fault");
  }
  return static_cast<int>(zel::kDevputInternalFault);
}
