// A second start hands over to the first between real processes of the start-up test program
// (named Zelmarine.exe), with windows on the bench's display.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/SingleRun.h"
#include "core/text/Convert.h"
#include "core/win/Handle.h"
#include "core/win/Registry.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

constexpr DWORD kHandedOver = 3;

struct TApp {
  THandle Process;
  DWORD Id = 0;
};

std::wstring AppPath() { return test::EnvPath(L"ZEL_APP"); }

TApp StartApp(const std::wstring& exe, const std::wstring& args) {
  std::wstring cmd = L"\"" + exe + L"\" " + args;
  std::vector<wchar_t> buf(cmd.begin(), cmd.end());
  buf.push_back(0);
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, buf.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    ADD_FAILURE() << "cannot start " << WideToUtf8(cmd);
  CloseHandle(pi.hThread);
  TApp app;
  app.Process.Attach(pi.hProcess);
  app.Id = pi.dwProcessId;
  return app;
}

DWORD WaitExit(const TApp& app, DWORD ms = 20000) {
  if (WaitForSingleObject(app.Process.Get(), ms) != WAIT_OBJECT_0) return STILL_ACTIVE;
  DWORD code = 0;
  GetExitCodeProcess(app.Process.Get(), &code);
  return code;
}

struct TFind {
  DWORD Pid;
  const wchar_t* Title;
  HWND Found;
};

BOOL CALLBACK FindProc(HWND wnd, LPARAM lp) {
  TFind* f = reinterpret_cast<TFind*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  wchar_t cls[64] = L"";
  wchar_t title[64] = L"";
  GetClassNameW(wnd, cls, 64);
  GetWindowTextW(wnd, title, 64);
  if (pid == f->Pid && std::wstring(cls) == kMainWindowClass && f->Title == std::wstring(title)) {
    f->Found = wnd;
    return FALSE;
  }
  return TRUE;
}

// The main window of a process, once it exists and the instance is published (bounded wait).
HWND WaitMainWindow(const TApp& app, const wchar_t* title = kMainWindowTitle,
                    const wchar_t* mapping = L"Zelmarine.exe") {
  for (int i = 0; i < 400; ++i) {
    TFind f{app.Id, title, nullptr};
    EnumWindows(FindProc, reinterpret_cast<LPARAM>(&f));
    THandle m(OpenFileMappingW(FILE_MAP_READ, FALSE, mapping));
    if (f.Found != nullptr && m.IsValid()) return f.Found;
    if (WaitForSingleObject(app.Process.Get(), 50) == WAIT_OBJECT_0) break;
  }
  ADD_FAILURE() << "no main window of process " << app.Id;
  return nullptr;
}

DWORD CloseApp(const TApp& app, HWND wnd) {
  PostMessageW(wnd, WM_CLOSE, 0, 0);
  return WaitExit(app);
}

class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(AppPath().empty());
    // No instance of an earlier failed test may linger.
    ASSERT_EQ(FindWindowW(kMainWindowClass, kMainWindowTitle), nullptr);
  }
  void TearDown() override {
    DeleteRegTree(HKEY_CURRENT_USER, L"Software\\ZelmarineTests\\App");
    TRegKey run;
    if (run.Open(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                 KEY_READ | KEY_WRITE))
      run.DeleteValue(L"ZEL");
  }
};

TEST_F(SingleInstance, SecondStartRestoresMinimisedWindowAndEnds) {
  TApp first = StartApp(AppPath(), L"/min");
  HWND wnd = WaitMainWindow(first);
  ASSERT_NE(wnd, nullptr);
  // The instance is published as the window is made, a moment before "/min" minimises it: the
  // restore is only a restore once the window is down.
  bool iconic = false;
  for (int i = 0; i < 200 && !(iconic = IsIconic(wnd) != FALSE); ++i) Sleep(25);
  EXPECT_TRUE(iconic);
  TApp second = StartApp(AppPath(), L"-AS");
  EXPECT_EQ(WaitExit(second), kHandedOver);
  EXPECT_FALSE(IsIconic(wnd));
  EXPECT_TRUE(IsWindowVisible(wnd));
  EXPECT_EQ(WaitForSingleObject(first.Process.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(CloseApp(first, wnd), 0u);
}

TEST_F(SingleInstance, SecondStartLeavesWindowHiddenInTray) {
  TApp first = StartApp(AppPath(), L"/ot");
  HWND wnd = WaitMainWindow(first);
  ASSERT_NE(wnd, nullptr);
  TApp second = StartApp(AppPath(), L"");
  EXPECT_EQ(WaitExit(second), kHandedOver);
  EXPECT_FALSE(IsWindowVisible(wnd));
  EXPECT_EQ(CloseApp(first, wnd), 0u);
}

TEST_F(SingleInstance, ProgramUnderOtherNameDoesNotSeeUsualInstance) {
  test::TTempDir dir;
  const std::wstring other = dir.File(L"Other.exe");
  ASSERT_TRUE(CopyFileW(AppPath().c_str(), other.c_str(), FALSE));
  TApp first = StartApp(AppPath(), L"/ot");
  HWND wnd = WaitMainWindow(first);
  TApp second = StartApp(other, L"/ot");
  HWND otherWnd = WaitMainWindow(second, L"Other", L"Other.exe");
  ASSERT_NE(otherWnd, nullptr);
  EXPECT_EQ(CloseApp(second, otherWnd), 0u);
  EXPECT_EQ(CloseApp(first, wnd), 0u);
}

// The hand-over names the starting process by id and creation time.
std::wstring ParentOf(const TApp& app) {
  THandle query(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, app.Id));
  return TSingleRun::ParentSwitchFor(query.Get(), app.Id);
}

TEST_F(SingleInstance, WaitingStartProceedsWhenOldWindowGoes) {
  TApp old = StartApp(AppPath(), L"/ot");
  HWND oldWnd = WaitMainWindow(old);
  ASSERT_NE(oldWnd, nullptr);
  TApp next = StartApp(AppPath(), L"/waitpar " + ParentOf(old) + L" /ot");
  Sleep(700);  // let the new process reach its wait
  EXPECT_EQ(CloseApp(old, oldWnd), 0u);
  HWND nextWnd = WaitMainWindow(next);
  ASSERT_NE(nextWnd, nullptr);
  EXPECT_EQ(CloseApp(next, nextWnd), 0u);
}

TEST_F(SingleInstance, WaitingStartTerminatesOldProcessThatDoesNotEnd) {
  TApp old = StartApp(AppPath(), L"/ot");
  HWND oldWnd = WaitMainWindow(old);
  ASSERT_NE(oldWnd, nullptr);
  TApp next = StartApp(AppPath(), L"/waitpar " + ParentOf(old) + L" /ot");
  // The old process is never asked to close: after eleven waits it is ended.
  EXPECT_EQ(WaitExit(old), 0xFFFFFFFFu);
  HWND nextWnd = WaitMainWindow(next);
  ASSERT_NE(nextWnd, nullptr);
  EXPECT_EQ(CloseApp(next, nextWnd), 0u);
}

// The parent is the process named by id AND creation time, never a program found by its name or
// title: an id now held by another process (here: the right id, another creation time) and a
// value that does not parse end nobody, and the new start hands over to the running instance.
// A renamed copy ("Zelmarine (1).exe", whose window is titled after its file) is still waited
// for and ended.
TEST_F(SingleInstance, WaitingStartEndsOnlyTheProcessItsHandOverNames) {
  struct TCase {
    const char* what;
    bool renamed;
    bool sameProcess;  // the named creation time is the old process's own
    const wchar_t* value;  // a literal value instead of the old process's, when set
  } cases[] = {
      {"an id reused by another process", false, false, nullptr},
      {"a value that does not parse", false, true, L"/parent:12x:00"},
      {"a renamed program", true, true, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::TTempDir dir;
    std::wstring exe = AppPath();
    std::wstring title = kMainWindowTitle, mapping = L"Zelmarine.exe";
    if (c.renamed) {
      exe = dir.File(L"Zelmarine (1).exe");
      ASSERT_TRUE(CopyFileW(AppPath().c_str(), exe.c_str(), FALSE));
      title = L"Zelmarine (1)";
      mapping = L"Zelmarine (1).exe";
    }
    TApp old = StartApp(exe, L"/ot");
    HWND oldWnd = WaitMainWindow(old, title.c_str(), mapping.c_str());
    ASSERT_NE(oldWnd, nullptr);
    std::wstring parent = ParentOf(old);
    if (!c.sameProcess) {
      // Same id, one tick later: what a new process given the old one's id would show.
      size_t colon = parent.rfind(L':');
      std::wstring hex = parent.substr(colon + 1);
      unsigned long long t = std::stoull(hex, nullptr, 16) + 1;
      wchar_t buf[17];
      swprintf(buf, 17, L"%016llX", t);
      parent = parent.substr(0, colon + 1) + buf;
    }
    if (c.value != nullptr) parent = c.value;
    TApp next = StartApp(exe, L"/waitpar " + parent + L" /ot");
    if (c.renamed) {
      EXPECT_EQ(WaitExit(old), 0xFFFFFFFFu);
      HWND nextWnd = WaitMainWindow(next, title.c_str(), mapping.c_str());
      ASSERT_NE(nextWnd, nullptr);
      EXPECT_EQ(CloseApp(next, nextWnd), 0u);
    } else {
      EXPECT_EQ(WaitExit(next), kHandedOver);
      EXPECT_EQ(WaitForSingleObject(old.Process.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
      EXPECT_EQ(CloseApp(old, oldWnd), 0u);
    }
  }
}

// The start-up path of the program with its temporary folder pointed at a scratch folder.
class StartPath : public SingleInstance {
 protected:
  void SetUp() override {
    SingleInstance::SetUp();
    wchar_t buf[MAX_PATH] = L"";
    GetEnvironmentVariableW(L"TMP", buf, MAX_PATH);
    FOldTmp = buf;
    GetEnvironmentVariableW(L"TEMP", buf, MAX_PATH);
    FOldTemp = buf;
    SetEnvironmentVariableW(L"TMP", FDir.Path().c_str());
    SetEnvironmentVariableW(L"TEMP", FDir.Path().c_str());
    DeleteRegTree(HKEY_CURRENT_USER, L"Software\\ZelmarineTests\\App");
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"TMP", FOldTmp.c_str());
    SetEnvironmentVariableW(L"TEMP", FOldTemp.c_str());
    SingleInstance::TearDown();
  }
  // Runs the program hidden until its window exists, then closes it.
  void RunOnce(const std::wstring& args) {
    TApp app = StartApp(AppPath(), L"/ot " + args);
    HWND wnd = WaitMainWindow(app);
    ASSERT_NE(wnd, nullptr);
    ASSERT_EQ(CloseApp(app, wnd), 0u);
  }
  std::vector<std::wstring> DebugLogs() {
    std::vector<std::wstring> logs;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((FDir.Path() + L"\\zel\\debug_*.log").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return logs;
    do logs.push_back(FDir.Path() + L"\\zel\\" + fd.cFileName);
    while (FindNextFileW(h, &fd));
    FindClose(h);
    return logs;
  }
  static TRegKey Settings() {
    TRegKey k;
    EXPECT_TRUE(k.Create(HKEY_CURRENT_USER, L"Software\\ZelmarineTests\\App"));
    return k;
  }

  test::TTempDir FDir;
  std::wstring FOldTmp;
  std::wstring FOldTemp;
};

TEST_F(StartPath, FirstStartStoresSettingsMarkerAndRunEntryOnce) {
  RunOnce(L"");
  EXPECT_TRUE(test::FileExists(FDir.Path() + L"\\zel"));
  TRegKey k = Settings();
  EXPECT_EQ(k.ReadString(L"InstallID").value_or(L"").size(), 32u);
  EXPECT_EQ(k.ReadString(L"PhSuppNum"), L"+1-555-0100");
  std::wstring first = k.ReadString(L"flag_firstrun").value_or(L"");
  // "yyyy-mm-dd hh:nn:ss GMT..."
  ASSERT_EQ(first.size() > 20, true) << WideToUtf8(first);
  EXPECT_EQ(first.substr(19, 4), L" GMT");
  TRegKey run;
  ASSERT_TRUE(run.Open(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run"));
  EXPECT_EQ(run.ReadString(L"ZEL"), L"\"" + AppPath() + L"\" /ot /as /ss");

  k.WriteString(L"flag_firstrun", L"2016-11-15 17:07:57 GMT+3");
  RunOnce(L"");
  EXPECT_EQ(Settings().ReadString(L"flag_firstrun"), L"2016-11-15 17:07:57 GMT+3");
  // Without the debug switch no debug log is made.
  EXPECT_TRUE(DebugLogs().empty());
}

TEST_F(StartPath, DebugSwitchLogsStartUpUntilMainWindow) {
  RunOnce(L"/DBG12");
  std::vector<std::wstring> logs = DebugLogs();
  ASSERT_EQ(logs.size(), 1u);
  std::string text = test::ReadFileBytes(logs[0]);
  EXPECT_NE(text.find(": Read write settings\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Main window created"), std::string::npos) << text;
}

TEST_F(StartPath, ElevatedRestartStartsProgramInItsFolderAndEnds) {
  TApp parent = StartApp(AppPath(), L"/ot /elevate");
  EXPECT_EQ(WaitExit(parent), 0u);
  // The new instance waited for the old window to go, then took over.
  HWND child = nullptr;
  for (int i = 0; i < 400 && child == nullptr; ++i) {
    child = FindWindowW(kMainWindowClass, kMainWindowTitle);
    if (child == nullptr) Sleep(50);
  }
  ASSERT_NE(child, nullptr);
  DWORD pid = 0;
  GetWindowThreadProcessId(child, &pid);
  THandle process(OpenProcess(SYNCHRONIZE, FALSE, pid));
  std::string record;
  for (int i = 0; i < 400 && record.empty(); ++i) {
    if (test::FileExists(FDir.File(L"zelapp_child.txt")))
      record = test::ReadFileBytes(FDir.File(L"zelapp_child.txt"));
    if (record.empty()) Sleep(50);
  }
  std::wstring appDir = AppPath().substr(0, AppPath().find_last_of(L'\\'));
  EXPECT_EQ(record.find(WideToAnsi(appDir) + "|"), 0u) << record;
  EXPECT_NE(record.find("/waitpar /parent:"), std::string::npos) << record;
  EXPECT_NE(record.find(" /child"), std::string::npos) << record;
  PostMessageW(child, WM_CLOSE, 0, 0);
  WaitForSingleObject(process.Get(), 20000);
}

}  // namespace
}  // namespace zel
