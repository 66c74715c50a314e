// Starts the windowed program, waits for its overview page (start-up done: modules bound,
// settings read, pictures drawn, device count finished), then exits it through its tray menu's
// Exit command.
//   loader_start_exit.exe <Zelmarine.exe> [program arguments...]
// Exit code 0 when the overview showed and the program ended with 0 by itself.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/support/WindowFind.h"

namespace {

int Fail(const char* what) {
  std::printf("loader_start_exit: %s\n", what);
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return Fail("usage: loader_start_exit <Zelmarine.exe> [arguments]");
  std::wstring cmd = L"\"" + std::wstring(argv[1]) + L"\"";
  for (int i = 2; i < argc; ++i) cmd += std::wstring(L" ") + argv[i];
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(argv[1], &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return Fail("the program could not be started");
  HWND main = nullptr;
  bool shown = false;
  for (DWORD waited = 0; waited < 60000 && !shown; waited += 100) {
    if (WaitForSingleObject(pi.hProcess, 100) == WAIT_OBJECT_0) break;
    main = zel::test::FindTopWindow(pi.dwProcessId, L"TMainForm");
    HWND page = main ? zel::test::FindChild(main, L"TabSheet4") : nullptr;
    shown = main && IsWindowVisible(main) && page && IsWindowVisible(page);
  }
  if (!shown) {
    TerminateProcess(pi.hProcess, 1);
    return Fail("the overview page did not show");
  }
  PostMessageW(main, WM_COMMAND, 3, 0);  // the tray menu's Exit
  DWORD code = 1;
  if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 1);
    return Fail("the program did not exit");
  }
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  if (code != 0) return Fail("the program ended with a failure code");
  std::printf("loader_start_exit: started, showed its overview and exited\n");
  return 0;
}
