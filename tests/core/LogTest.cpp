/*
 * Tests for the log writers. AppendLogLine is checked for its result codes and for CRLF endings.
 * The debug log is named after its start time and written only while debug mode is on, and lines
 * from several threads must all arrive. The module-load log in %TEMP% is filled by LogLoadError
 * and LoadModules. The debug-log tests change process-wide state (log file and debug mode), so
 * each sets the file name back to empty and debug mode off before it returns. The ModuleLoadLog
 * fixture points "temp" at a scratch folder and unloads modules in TearDown.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/DebugLog.h"
#include "core/Modules.h"
#include "core/text/Convert.h"
#include "core/win/Error.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

// Searches again one character past each hit, so overlapping matches are counted too. For example,
// "\r\n" in "a\r\nb\r\n" gives 2.
size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

TEST(AppendLogLine, ResultCodesAndLineEnds) {
  test::TTempDir dir;
  const std::wstring file = dir.File(L"a.log");
  // The third argument allows the file to be created. Without it, a missing file gives
  // kAppendLogNoFile and nothing is made.
  EXPECT_EQ(AppendLogLine(file, L"one", false), kAppendLogNoFile);
  EXPECT_FALSE(test::FileExists(file));
  EXPECT_EQ(AppendLogLine(file, L"one", true), kAppendLogOk);
  EXPECT_EQ(AppendLogLine(file, L"two", false), kAppendLogOk);
  EXPECT_EQ(test::ReadFileBytes(file), "one\r\ntwo\r\n");
  // A last line without its break is ended first, as a rewrite of the lines would.
  test::WriteFileBytes(file, "partial");
  EXPECT_EQ(AppendLogLine(file, L"next", false), kAppendLogOk);
  EXPECT_EQ(test::ReadFileBytes(file), "partial\r\nnext\r\n");
  // A missing folder is not made, so the write fails with kAppendLogFailed even though creation is
  // allowed.
  EXPECT_EQ(AppendLogLine(dir.File(L"no\\such\\dir.log"), L"x", true), kAppendLogFailed);
}

TEST(DebugLogFile, NamedAfterStartTimeAndWrittenOnlyInDebugMode) {
  test::TTempDir dir;
  const std::wstring ptmp = dir.Path() + L"\\";
  TLogTime t{2016, 11, 15, 17, 7, 57};
  // Every part after the year is zero-padded to two digits: month 11, minute 7 and second 57
  // become "11", "07" and "57".
  EXPECT_EQ(DebugLogName(ptmp, t), ptmp + L"debug_2016_11_15_17_07_57.log");

  StartDebugLog(ptmp);
  const std::wstring log = DebugLogFile();
  // Only the "debug_" prefix can be checked, because StartDebugLog names the file after the real
  // clock time.
  ASSERT_EQ(log.compare(0, ptmp.size() + 6, ptmp + L"debug_"), 0);
  SetDebugMode(false);
  DebugLog(L"not written");
  EXPECT_FALSE(test::FileExists(log));

  SetDebugMode(true);
  DebugLog(L"Read write settings");
  SetDebugMode(false);
  DebugLog(L"after debug mode");
  std::string text = test::ReadFileBytes(log);
  // One line break in all shows that only the line written while debug mode was on reached the
  // file.
  EXPECT_EQ(Count(text, "\r\n"), 1u);
  EXPECT_NE(text.find(": Read write settings\r\n"), std::string::npos);
  EXPECT_EQ(text.find("after"), std::string::npos);

  // A new start of the same second deletes the file of that name.
  SetDebugLogFile(log);
  ClearDebugLog();
  EXPECT_FALSE(test::FileExists(log));
  SetDebugLogFile(L"");
}

DWORD WINAPI LogLines(void*) {
  for (int i = 0; i < 50; ++i) DebugLog(L"worker line");
  return 0;
}

TEST(DebugLogFile, ThreadsLoseNoLine) {
  test::TTempDir dir;
  SetDebugLogFile(dir.File(L"threads.log"));
  SetDebugMode(true);
  std::vector<HANDLE> threads;
  for (int i = 0; i < 4; ++i)
    threads.push_back(CreateThread(nullptr, 0, LogLines, nullptr, 0, nullptr));
  // Four threads of 50 lines each must give exactly 200 whole lines. The second count shows that
  // no line was split or written without its own break.
  WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, INFINITE);
  for (HANDLE h : threads) CloseHandle(h);
  SetDebugMode(false);
  std::string text = test::ReadFileBytes(dir.File(L"threads.log"));
  EXPECT_EQ(Count(text, ": worker line\r\n"), 200u);
  EXPECT_EQ(Count(text, "\r\n"), 200u);
  SetDebugLogFile(L"");
}

// The module-load log lives in %TEMP%; point it at a scratch folder for the test.
class ModuleLoadLog : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t old[MAX_PATH] = L"";
    // Windows environment names ignore case, so "temp" is the same variable as TEMP.
    GetEnvironmentVariableW(L"temp", old, MAX_PATH);
    FOldTemp = old;
    SetEnvironmentVariableW(L"temp", FDir.Path().c_str());
  }
  void TearDown() override {
    // Modules bound during a test are released before the old folder comes back.
    UnloadModules();
    SetEnvironmentVariableW(L"temp", FOldTemp.c_str());
  }
  std::string Log() { return test::ReadFileBytes(FDir.File(L"zelload.log")); }

  test::TTempDir FDir;
  std::wstring FOldTemp;
};

TEST_F(ModuleLoadLog, LineHasLfCrInsideAndCrLfAtEnd) {
  EXPECT_EQ(ModuleLoadLogFile(), FDir.Path() + L"\\zelload.log");
  // With the last error at 0 nothing is logged, and the log file is not created either.
  SetLastError(0);
  LogLoadError(L"srclient.dll");
  EXPECT_FALSE(test::FileExists(FDir.File(L"zelload.log")));
  SetLastError(ERROR_MOD_NOT_FOUND);
  LogLoadError(L"srclient.dll");
  // LogLoadError leaves the thread's last error as it found it.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // Inside the line, the name and the system text are joined by LF then CR; only the end of the
  // line is CR LF. 126 is ERROR_MOD_NOT_FOUND in decimal.
  std::string expected = "Load function error: srclient.dll\n\r" +
                         WideToAnsi(SysErrorText(ERROR_MOD_NOT_FOUND)) + " (126)\r\n";
  EXPECT_EQ(Log(), expected);
}

TEST_F(ModuleLoadLog, MissingRestoreModuleIsLoggedEachStartAndHooksRunInOrder) {
  std::wstring order;
  TModuleHooks hooks;
  hooks.BindSetupApi = [&] { order += L"s"; };
  hooks.BindCfgMgr = [&] { order += L"c"; };
  hooks.BindEditionQuery = [&] { order += L"e"; };
  hooks.UnbindSetupApi = [&] { order += L"S"; };
  hooks.UnbindCfgMgr = [&] { order += L"C"; };
  for (int start = 0; start < 2; ++start) {
    LoadModules(hooks, L"zel_no_such_restore.dll");
    EXPECT_EQ(SRSetRestorePointWFunc(), nullptr);
    UnloadModules();
  }
  // Each start binds in the order s, c, e and unbinds in the order S, C. Two starts therefore give
  // the same five letters twice.
  EXPECT_EQ(order, L"sceSCsceSC");
  std::string log = Log();
  // The missing module is logged on every LoadModules call, not once per process: two starts, two
  // lines.
  EXPECT_EQ(Count(log, "Load function error: zel_no_such_restore.dll\n\r"), 2u);
  EXPECT_EQ(Count(log, "\r\n"), 2u);
}

TEST_F(ModuleLoadLog, PresentRestoreModuleBindsWithoutLogLine) {
  SetLastError(ERROR_ACCESS_DENIED);  // a stale error must not be logged
  LoadModules();
  // Without arguments LoadModules binds the restore function. Success writes no line, even with a
  // stale error already set.
  EXPECT_NE(SRSetRestorePointWFunc(), nullptr);
  EXPECT_FALSE(test::FileExists(FDir.File(L"zelload.log")));
}

}  // namespace
}  // namespace zel
