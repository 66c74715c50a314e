// Drives a real Zelmarine.exe as a person would: waits for the overview, clicks the scan
// button, waits for the results page, saves a screenshot of the window, then exits the program
// through its tray menu command.
//   zel_drive.exe <Zelmarine.exe> <screenshot.png> [--second] [--update-all] [program arguments...]
// Without "/service" among the arguments, ZEL_REFSERVICE_URL (when set) is passed as one.
// --second: once the results show, a second start must hand over and end by itself.
// --update-all: after the results shot, presses "Update all", waits for the install's end
// message and saves it as <base>installed.png, then goes on once the program has scanned again.
// Exit code: 0 when the results page was reached and the program ended with 0.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/gallery/Shot.h"
#include "tests/support/WindowFind.h"

namespace {

using zel::test::FindChild;
using zel::test::WaitFor;

HWND FindMainWindow(DWORD pid) { return zel::test::FindTopWindow(pid, L"TMainForm"); }

bool PageVisible(HWND main, const wchar_t* page) { return zel::test::ChildVisible(main, page); }

void Click(HWND w, int x, int y) {
  const LPARAM at = MAKELPARAM(x, y);
  SendMessageW(w, WM_MOUSEMOVE, 0, at);
  SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(w, WM_LBUTTONUP, 0, at);
}

bool SaveShot(HWND main, const std::wstring& png) {
  RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Sleep(300);
  return zel::test::SavePng(zel::test::CaptureWindow(main), png);
}

// The first descendant of that class whose window text starts with prefix.
HWND FindChildStarting(HWND parent, const wchar_t* prefix, const wchar_t* cls) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t buf[128] = L"", name[64] = L"";
    GetWindowTextW(c, buf, 128);
    GetClassNameW(c, name, 64);
    if (wcsncmp(buf, prefix, wcslen(prefix)) == 0 && wcscmp(name, cls) == 0) return c;
    if (HWND d = FindChildStarting(c, prefix, cls)) return d;
  }
  return nullptr;
}

// The other pages as a person reaches them, in whatever language the program speaks: the page
// strip's buttons (the strip picture is named "BtnPg_..."; its buttons sit at 24, 144, 264 and
// 384), then the settings link (the footer's leftmost link), each saved beside the results shot
// as <base><page>.png.
bool ShootOtherPages(HWND main, const std::wstring& base) {
  const struct {
    int Button;  // 0: the settings link
    const wchar_t* Sheet;
    const wchar_t* Name;
  } pages[] = {{2, L"TabSheet7", L"request"}, {3, L"TabSheet2", L"backup"}, {4, L"TabSheet3", L"tools"},
               {0, L"TabSheet8", L"settings"}};
  for (const auto& page : pages) {
    if (page.Button > 0) {
      HWND strip = FindChildStarting(main, L"BtnPg_", L"ZelPicture");
      if (!strip) return false;
      Click(strip, 24 + (page.Button - 1) * 120 + 40, 12);
    } else {
      HWND footer = FindChild(main, L"bg_main_footer", L"ZelPicture");
      HWND link = nullptr;
      int left = 0;
      for (HWND c = footer ? GetWindow(footer, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT)) {
        wchar_t name[64] = L"";
        GetClassNameW(c, name, 64);
        RECT r;
        GetWindowRect(c, &r);
        if (wcscmp(name, L"ZelLabel") == 0 && (!link || r.left < left)) {
          link = c;
          left = r.left;
        }
      }
      if (!link) return false;
      Click(link, 5, 5);
    }
    if (!WaitFor([&] { return PageVisible(main, page.Sheet); }, 20000)) return false;
    Sleep(500);
    if (!SaveShot(main, base + page.Name + L".png")) return false;
  }
  return true;
}

// "Update all" is the results page's topmost button; the install ends with the program's
// message window, whose one visible button closes it. The program then scans again.
bool UpdateAll(DWORD pid, HWND main, const std::wstring& png) {
  HWND page = FindChild(main, L"TabSheet6");
  HWND button = nullptr;
  LONG top = 0;
  for (HWND c = page ? GetWindow(page, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t name[64] = L"";
    GetClassNameW(c, name, 64);
    RECT r;
    GetWindowRect(c, &r);
    if (wcscmp(name, L"ZelButton") == 0 && IsWindowVisible(c) && (!button || r.top < top)) {
      button = c;
      top = r.top;
    }
  }
  if (!button) return false;
  PostMessageW(button, BM_CLICK, 0, 0);
  HWND box = nullptr;
  if (!WaitFor([&] { return (box = zel::test::FindTopWindow(pid, L"TInfoForm", true)) != nullptr; }, 600000))
    return false;
  Sleep(500);
  if (!SaveShot(box, png)) return false;
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t name[64] = L"", text[64] = L"";
    GetClassNameW(c, name, 64);
    GetWindowTextW(c, text, 64);
    if (wcscmp(name, L"ZelButton") == 0 && IsWindowVisible(c) && text[0]) {
      PostMessageW(c, BM_CLICK, 0, 0);
      break;
    }
  }
  if (!WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 10000)) return false;
  WaitFor([&] { return PageVisible(main, L"TabSheet5"); }, 20000);
  return WaitFor([&] { return PageVisible(main, L"TabSheet6") || PageVisible(main, L"TabSheet4"); }, 300000);
}

int Fail(const char* what) {
  fprintf(stderr, "drive: %s\n", what);
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return Fail("usage: zel_drive <Zelmarine.exe> <screenshot.png> [--second] [arguments]");
  std::wstring exe = argv[1], png = argv[2], args;
  bool second = false, service = false, updateAll = false;
  for (int i = 3; i < argc; ++i) {
    if (wcscmp(argv[i], L"--second") == 0) {
      second = true;
      continue;
    }
    if (wcscmp(argv[i], L"--update-all") == 0) {
      updateAll = true;
      continue;
    }
    if (_wcsicmp(argv[i], L"/service") == 0) service = true;
    args += std::wstring(L" ") + argv[i];
  }
  wchar_t url[256] = L"";
  if (!service && GetEnvironmentVariableW(L"ZEL_REFSERVICE_URL", url, 256) > 0) args += std::wstring(L" /service ") + url;

  std::wstring cmd = L"\"" + exe + L"\"" + args;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return Fail("the program could not be started");
  HWND main = nullptr;
  if (!WaitFor([&] { return (main = FindMainWindow(pi.dwProcessId)) && IsWindowVisible(main) && PageVisible(main, L"TabSheet4"); }, 120000))
    return Fail("no overview page within two minutes");
  HWND scan = FindChild(FindChild(main, L"TabSheet4"), nullptr, L"ZelButton");
  if (!scan) return Fail("no scan button on the overview");
  Sleep(300);
  PostMessageW(scan, BM_CLICK, 0, 0);
  if (!WaitFor([&] { return PageVisible(main, L"TabSheet5"); }, 20000)) return Fail("the scanning page did not show");
  bool results = WaitFor([&] { return PageVisible(main, L"TabSheet6") || PageVisible(main, L"TabSheet4"); }, 300000) &&
                 PageVisible(main, L"TabSheet6");
  Sleep(500);
  RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Sleep(300);
  zel::test::TImage shot = zel::test::CaptureWindow(main);
  const size_t slash = png.find_last_of(L"\\/");
  if (slash != std::wstring::npos) CreateDirectoryW(png.substr(0, slash).c_str(), nullptr);
  bool saved = zel::test::SavePng(shot, png);
  int rc = 0;
  if (!results) rc = Fail("the scan did not end on the results page");
  if (!saved) rc = Fail("the screenshot could not be saved");
  const std::wstring base = png.size() > 11 && png.compare(png.size() - 11, 11, L"results.png") == 0
                                ? png.substr(0, png.size() - 11)
                                : png.substr(0, png.size() - (png.size() > 4 ? 4 : 0)) + L"-";

  if (second && rc == 0) {
    std::wstring again = L"\"" + exe + L"\"";
    PROCESS_INFORMATION pi2{};
    if (!CreateProcessW(exe.c_str(), &again[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi2)) {
      rc = Fail("the second start could not be made");
    } else {
      if (WaitForSingleObject(pi2.hProcess, 30000) != WAIT_OBJECT_0) rc = Fail("a second start did not hand over and end");
      if (!IsWindow(main) || !PageVisible(main, L"TabSheet6")) rc = Fail("the second start disturbed the first");
      CloseHandle(pi2.hThread);
      CloseHandle(pi2.hProcess);
    }
  }

  if (updateAll && rc == 0 && !UpdateAll(pi.dwProcessId, main, base + L"installed.png"))
    rc = Fail("\"Update all\" did not end with its message");
  if (rc == 0 && !ShootOtherPages(main, base)) rc = Fail("the other pages could not be shown");

  PostMessageW(main, WM_COMMAND, 3, 0);  // the tray menu's Exit
  if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 1);
    return Fail("the program did not end after Exit");
  }
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  if (code != 0) rc = Fail("the program ended with a non-zero code");
  if (rc == 0) fwprintf(stdout, L"drive: results page saved as %ls\n", png.c_str());
  return rc;
}
