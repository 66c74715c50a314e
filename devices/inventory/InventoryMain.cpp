// zel-inventory.exe: prints the machine facts and the device inventory as the program sees
// them, for support and for tests.
//   zel-inventory [--facts] [--devices] [--dbg LOGFILE]     (no switch: both)
#include <windows.h>

#include <exception>
#include <string>

#include "core/DebugLog.h"
#include "core/text/Convert.h"
#include "core/win/Error.h"
#include "devices/DevEnum.h"
#include "devices/InventoryReport.h"
#include "devices/SetupApi.h"
#include "devices/SysInfo.h"

namespace {

void Print(const std::wstring& text) {
  // One write for the whole report: Wine passes every write to a pipe on separately.
  std::string bytes = zel::WideToOem(text);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
            &written, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  bool facts = false, devices = false;
  for (int i = 1; i < argc; ++i) {
    std::wstring a = argv[i];
    if (a == L"--facts") {
      facts = true;
    } else if (a == L"--devices") {
      devices = true;
    } else if (a == L"--dbg" && i + 1 < argc) {
      zel::SetDebugLogFile(argv[++i]);
      zel::SetDebugMode(true);
    } else {
      Print(L"usage: zel-inventory [--facts] [--devices] [--dbg LOGFILE]\r\n");
      return 2;
    }
  }
  if (!facts && !devices) facts = devices = true;
  try {
    if (facts) {
      wchar_t sysDir[MAX_PATH] = {};
      GetSystemDirectoryW(sysDir, MAX_PATH);
      zel::TSysInfo info;
      zel::GetSysInfo(info, sysDir);
      Print(zel::SysInfoReport(info));
    }
    if (devices) {
      zel::LoadSetupApi();
      zel::LoadConfigManagerApi();
      zel::TDrvList drv;
      zel::TGUIDList classes;
      std::wstring level;
      zel::TPlainDevListView view;
      try {
        zel::BuildDevList(drv, classes, level, view);
      } catch (const zel::EOSError& e) {
        Print(L"inventory failed at step " + level + L": " + e.Text() + L"\r\n");
        return 1;
      }
      Print(zel::InventoryReport(drv, classes));
      zel::UnloadSetupApi();
      zel::UnloadConfigManagerApi();
    }
  } catch (const std::exception& e) {
    Print(L"unexpected fault: " + zel::ExceptionText(e) + L"\r\n");
    return 1;
  }
  return 0;
}
