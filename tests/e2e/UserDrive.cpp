#include "tests/e2e/UserDrive.h"

#include <cwchar>
#include <vector>

#include "tests/gallery/Shot.h"
#include "tests/support/TestSupport.h"
#include "ui/main/ControlIds.h"

namespace zel::e2e {

namespace {

std::wstring Take(const wchar_t* name, bool path) {
  std::wstring value = path ? test::EnvPath(name) : L"";
  if (!path) {
    wchar_t buf[1024] = L"";
    if (GetEnvironmentVariableW(name, buf, 1024) < 1024) value = buf;
  }
  return value;
}

// Every ZEL_* variable leaves this process's environment.
void ForgetBenchVariables() {
  std::vector<std::wstring> names;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
      std::wstring entry = p;
      const size_t eq = entry.find(L'=', 1);
      if (eq != std::wstring::npos && _wcsnicmp(entry.c_str(), L"ZEL_", 4) == 0) names.push_back(entry.substr(0, eq));
    }
    FreeEnvironmentStringsW(block);
  }
  for (const std::wstring& n : names) SetEnvironmentVariableW(n.c_str(), nullptr);
}

std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"" : path.substr(0, slash);
}

}  // namespace

const TBench& Bench() {
  static TBench* bench = [] {
    auto* b = new TBench;
    b->MainExe = Take(L"ZEL_MAIN_EXE", true);
    b->CliExe = Take(L"ZEL_CLI", true);
    b->Helper32 = Take(L"ZEL_DEVPUT32", true);
    b->Helper64 = Take(L"ZEL_DEVPUT64", true);
    b->ServiceUrl = Take(L"ZEL_REFSERVICE_URL", false);
    b->FixtureList = Take(L"ZEL_E2E_FIXTURE", true);
    b->Screenshots = Take(L"ZEL_SCREENSHOTS", true);
    ForgetBenchVariables();
    return b;
  }();
  return *bench;
}

namespace ids = ui::ids;

// A page (a panel, found by its control id) the user sees now.
bool Shown(HWND main, int id) {
  HWND page = test::FindById(main, id);
  return page && IsWindowVisible(page);
}

HWND FindChildStarting(HWND parent, const wchar_t* prefix, const wchar_t* cls) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (WindowText(c).compare(0, wcslen(prefix), prefix) == 0 && ClassOf(c) == cls) return c;
    if (HWND d = FindChildStarting(c, prefix, cls)) return d;
  }
  return nullptr;
}


void Press(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

void ClickAt(HWND w, int x, int y) {
  const LPARAM at = MAKELPARAM(x, y);
  PostMessageW(w, WM_MOUSEMOVE, 0, at);
  PostMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(w, WM_LBUTTONUP, 0, at);
}

void TypeInto(HWND edit, const std::wstring& text) {
  SendMessageW(edit, WM_SETFOCUS, 0, 0);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

bool Shot(HWND w, const std::wstring& name) {
  if (Bench().Screenshots.empty()) return false;
  CreateDirectoryW(Bench().Screenshots.c_str(), nullptr);
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Sleep(300);
  return test::SavePng(test::CaptureWindow(w), Bench().Screenshots + L"\\e2e-" + name + L".png");
}

TMainProgram::~TMainProgram() {
  if (!FPi.hProcess) return;
  if (WaitForSingleObject(FPi.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(FPi.hProcess, 1);
  CloseHandle(FPi.hThread);
  CloseHandle(FPi.hProcess);
}

bool TMainProgram::Start() {
  const std::wstring exe = Bench().MainExe;
  std::wstring cmd = L"\"" + exe + L"\" /service " + Bench().ServiceUrl;
  const std::wstring dir = FolderOf(exe);
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  if (!CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &FPi))
    return false;
  return WaitFor(
      [&] {
        FMain = FindTopWindow(FPi.dwProcessId, L"TMainForm");
        return FMain && Shown(FMain, ids::kOverviewPage);
      },
      120000);
}

bool TMainProgram::Scan() {
  HWND scan = test::FindById(FMain, ids::kScanNow);
  if (!scan) return false;
  Press(scan);
  if (!WaitFor([&] { return Shown(FMain, ids::kScanningPage); }, 20000)) return false;
  return WaitFor([&] { return Shown(FMain, ids::kResultsPage) || Shown(FMain, ids::kOverviewPage); }, 300000) &&
         Shown(FMain, ids::kResultsPage);
}

int TMainProgram::OfferCount() const {
  HWND count = test::FindById(FMain, ids::kOfferCount);
  if (!count || !IsWindowVisible(count)) return -1;
  const std::wstring t = WindowText(count);
  size_t digits = t.size();
  while (digits > 0 && iswdigit(t[digits - 1])) --digits;
  if (digits < t.size() && digits > 0 && t[digits - 1] == L' ') return _wtoi(t.c_str() + digits);
  return -1;
}

bool TMainProgram::OpenPage(int button, const wchar_t* sheet) {
  // The strip picture is named "BtnPg_<page>"; its buttons sit 120 pixels apart from 24.
  HWND strip = test::FindById(FMain, ids::kPageStrip);
  if (!strip) return false;
  ClickAt(strip, 24 + (button - 1) * 120 + 40, 12);
  return WaitFor([&] { return Visible(FMain, sheet); }, 20000);
}

HWND TMainProgram::WaitMessage(DWORD limitMs, std::wstring* text) const {
  HWND box = nullptr;
  if (!WaitFor([&] { return (box = FindTopWindow(FPi.dwProcessId, L"TInfoForm")) != nullptr; }, limitMs)) return nullptr;
  Sleep(300);
  if (text) {
    text->clear();
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (ClassOf(c) == L"ZelLabel" && IsWindowVisible(c)) *text += WindowText(c) + L"\n";
  }
  return box;
}

bool TMainProgram::Ok(HWND message) const {
  for (HWND c = GetWindow(message, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (ClassOf(c) == L"ZelButton" && IsWindowVisible(c) && !WindowText(c).empty()) {
      Press(c);
      return WaitFor([&] { return !IsWindowVisible(message); }, 10000);
    }
  }
  return false;
}

bool TMainProgram::Exit() {
  constexpr WPARAM kTrayMenuExit = 3;
  PostMessageW(FMain, WM_COMMAND, kTrayMenuExit, 0);
  if (WaitForSingleObject(FPi.hProcess, 60000) != WAIT_OBJECT_0) return false;
  DWORD code = 1;
  GetExitCodeProcess(FPi.hProcess, &code);
  return code == 0;
}

}  // namespace zel::e2e
