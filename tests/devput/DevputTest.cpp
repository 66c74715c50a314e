/*
 * Tests RunDevput, which takes a hardware id and an INF path, calls the install interface, and
 * turns its outcome into an exit code. Along the way it writes each message to a console and to
 * the log file kDevputLogName in the current directory. The DevputRun fixture moves into a scratch
 * directory so that log lands there, and passes in a fake install call and a capturing console.
 * Log and Console read both outputs back into bare message lines through Lines. DevputProgram runs
 * the built 32- and 64-bit executables, found through test::EnvPath, and checks their exit codes,
 * output and log.
 */
#include "devput/DevputRun.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/win/Error.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

using test::TTempDir;

// The message part of each line ("<date> <time>: <message>") of a log or console text.
std::vector<std::string> Lines(const std::string& text, bool stamped) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // getline splits on LF only, so a CR LF line keeps its CR; any line without one fails the
    // test, which holds both the log and the console to CR LF endings.
    EXPECT_FALSE(line.empty() || line.back() != '\r') << "line without CR LF: " << line;
    // The empty check keeps back() off an empty line; only the message text without the CR is
    // compared.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (stamped) {
      // find takes the first ": ", so a message that itself holds one stays whole, as
      // "<hardwareid>: PCI\VEN_1".
      size_t colon = line.find(": ");
      EXPECT_NE(colon, std::string::npos) << line;
      line = line.substr(colon + 2);
    }
    out.push_back(line);
  }
  return out;
}

// Each wchar_t is cut to a char, so only ASCII text compares correctly; it serves paths and
// SysErrorText results.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

class TFakeCall : public TInstallCall {
 public:
  TFakeCall(bool ok, DWORD error, bool reboot) : FOk(ok), FError(error), FReboot(reboot) {}
  // Records the arguments and counts the calls. On failure it sets the chosen last error and
  // returns FALSE, leaving *reboot untouched; on success it writes the reboot flag.
  BOOL Update(HWND, const wchar_t* hardwareId, const wchar_t* infPath, DWORD flags,
              BOOL* reboot) override {
    ++Calls;
    HardwareId = hardwareId;
    InfPath = infPath;
    Flags = flags;
    if (!FOk) {
      SetLastError(FError);
      return FALSE;
    }
    *reboot = FReboot ? TRUE : FALSE;
    // The last error is cleared so that a success reads as code 0, matching the "Success: " line
    // built from SysErrorText(0).
    SetLastError(0);
    return TRUE;
  }
  int Calls = 0;
  std::wstring HardwareId, InfPath;
  DWORD Flags = 0;

 private:
  bool FOk;
  DWORD FError;
  bool FReboot;
};

class TCapture : public TConsole {
 public:
  // CR LF is appended so Lines' line-ending check covers the console as well as the log.
  void WriteLine(const std::string& oemText) override { Text += oemText + "\r\n"; }
  std::string Text;
};

// Runs the helper's body in a scratch current directory, as the program would.
class DevputRun : public ::testing::Test {
 protected:
  // The log is written to the current directory, so the test moves into FDir and reads it from
  // there. The INF written here exists, which lets the touch check succeed.
  void SetUp() override {
    wchar_t cwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, cwd);
    FOldDir = cwd;
    SetCurrentDirectoryW(FDir.Path().c_str());
    FInf = FDir.File(L"drv.inf");
    test::WriteFileBytes(FInf, "[Version]\r\n");
  }
  // Restores the directory saved in SetUp, so later tests start where they were.
  void TearDown() override { SetCurrentDirectoryW(FOldDir.c_str()); }

  DWORD Run(std::vector<std::wstring> args, TFakeCall& call, bool is64 = false) {
    // Only the console is cleared here. The log is not, yet the usage loop expects just one line
    // after each run, so each run must start the log afresh.
    FConsole.Text.clear();
    return RunDevput(args, is64, call, FConsole);
  }
  std::vector<std::string> Log() { return Lines(test::ReadFileBytes(FDir.File(kDevputLogName)), true); }
  std::vector<std::string> Console() { return Lines(FConsole.Text, false); }

  TTempDir FDir;
  std::wstring FOldDir, FInf;
  TCapture FConsole;
};

TEST_F(DevputRun, FewerThanTwoArgumentsGiveUsageAndCode100) {
  // A count of 1 keeps only the program path and 2 adds the hardware id; both are short of the two
  // arguments needed.
  for (size_t count : {1u, 2u}) {
    TFakeCall call(true, 0, false);
    std::vector<std::wstring> args = {L"C:\\x\\devput32.exe", L"PCI\\VEN_1"};
    args.resize(count);
    EXPECT_EQ(Run(args, call), kDevputUsage);
    EXPECT_EQ(call.Calls, 0);
    std::vector<std::string> usage = {"Usage: C:\\x\\devput32.exe <hardwareid> <inf_full_path>"};
    EXPECT_EQ(Log(), usage);
    EXPECT_EQ(Console(), usage);
  }
  TFakeCall call(true, 0, false);
  // With is64 set, the expected usage line names only the file name, devput64.exe, not the full
  // path.
  EXPECT_EQ(Run({L"C:\\x\\devput64.exe"}, call, true), kDevputUsage);
  EXPECT_EQ(Log(), std::vector<std::string>{"Usage: devput64.exe <hardwareid> <inf_full_path>"});
}

TEST_F(DevputRun, InstallOutcomesBecomeExitCodes) {
  // Success with a restart maps to 0x80000000 and plain success to 0. A failure returns its last
  // error, and a failure with last error 0 returns kDevputFailedWithoutCode.
  struct Case {
    bool ok;
    DWORD error;
    bool reboot;
    DWORD exitCode;
  } cases[] = {
      {true, 0, false, 0},
      {true, 0, true, 0x80000000u},
      {false, 2, false, 2},
      {false, 1004, false, 1004},
      {false, 0xE000020Bu, false, 0xE000020Bu},
      {false, 0xE0000235u, false, 0xE0000235u},  // the 32-bit build on 64-bit Windows
      {false, 0, false, kDevputFailedWithoutCode},  // a failure never reads as installed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exitCode);
    TFakeCall call(c.ok, c.error, c.reboot);
    EXPECT_EQ(Run({L"devput32.exe", L"PCI\\VEN_8086&DEV_1234", FInf}, call), c.exitCode);
    EXPECT_EQ(call.Calls, 1);
    EXPECT_EQ(call.HardwareId, L"PCI\\VEN_8086&DEV_1234");
    EXPECT_EQ(call.InfPath, FInf);
    EXPECT_EQ(call.Flags, 1u);  // INSTALLFLAG_FORCE

    std::vector<std::string> common = {"Install params", "<hardwareid>: PCI\\VEN_8086&DEV_1234",
                                       "<inf_full_path>: " + Narrow(FInf), "Success touch file"};
    std::vector<std::string> log = common;
    std::vector<std::string> console = common;
    if (c.ok) {
      char ecode[32];
      // The exit code is printed as $ and eight hex digits, e.g. 0x80000000 gives "ECode:
      // $80000000".
      snprintf(ecode, sizeof ecode, "ECode: $%08X", static_cast<unsigned>(c.exitCode));
      // Only the console gets the "Success: " line; the log gets just the ECode line.
      console.push_back("Success: " + Narrow(SysErrorText(0)));
      console.push_back(ecode);
      log.push_back(ecode);
    } else {
      // The failure line is the same in both outputs and prints the code in decimal, e.g.
      // 0xE000020B as 3758096907.
      std::string failed = "Failed to exec function, Code: " + std::to_string(c.exitCode) +
                           " (" + Narrow(SysErrorText(c.exitCode)) + ")";
      console.push_back(failed);
      log.push_back(failed);
    }
    EXPECT_EQ(Console(), console);
    EXPECT_EQ(Log(), log);
  }
}

TEST_F(DevputRun, MissingInfIsReportedByTouchCheckAndInstallStillCalled) {
  TFakeCall call(false, 2, false);
  std::wstring missing = FDir.File(L"none.inf");
  EXPECT_EQ(Run({L"devput32.exe", L"USB\\VID_1", missing}, call), 2u);
  EXPECT_EQ(call.Calls, 1);
  std::vector<std::string> log = Log();
  // Five lines are the three parameter lines, the touch error and the failure line: a missing INF
  // is reported, but the install is still attempted.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[3], "Touch file error: " + Narrow(SysErrorText(ERROR_FILE_NOT_FOUND)));
}

TEST_F(DevputRun, ThirdArgumentOtherThanDebugSwitchChangesNothing) {
  std::vector<std::vector<std::wstring>> variants = {
      {L"devput32.exe", L"ACPI\\PNP0A03", FInf},
      {L"devput32.exe", L"ACPI\\PNP0A03", FInf, L"/d"},
      {L"devput32.exe", L"ACPI\\PNP0A03", FInf, L"/D"},
      {L"devput32.exe", L"ACPI\\PNP0A03", FInf, L"/d", L"extra"}};
  for (const auto& args : variants) {
    TFakeCall call(true, 0, false);
    // Five log lines (four common ones plus ECode) for every variant show that neither /d, /D nor
    // extra arguments add output.
    EXPECT_EQ(Run(args, call), 0u);
    EXPECT_EQ(Log().size(), 5u);
  }
}

// The real programs under Wine: argument errors, a success and a restart of the log.
class DevputProgram : public ::testing::TestWithParam<const wchar_t*> {
 protected:
  // Empty when no path is set for this build, which each test asserts first.
  std::wstring Exe() { return test::EnvPath(GetParam()); }
  test::TProcessResult Run(const std::wstring& args) {
    // The exe path is quoted and args begin with a space. The process runs in FDir, so its log
    // lands there.
    return test::RunProcess(L"\"" + Exe() + L"\"" + args, FDir.Path());
  }
  std::vector<std::string> Log() { return Lines(test::ReadFileBytes(FDir.File(kDevputLogName)), true); }
  TTempDir FDir;
};

TEST_P(DevputProgram, NoArgumentsEndWithUsage) {
  ASSERT_FALSE(Exe().empty());
  for (const wchar_t* args : {L"", L" PCI\\VEN_1"}) {
    test::TProcessResult r = Run(args);
    // Both the empty and the one-argument command lines must end with the usage code 100 and a
    // single usage line.
    EXPECT_EQ(r.ExitCode, 100u);
    std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("Usage: ", 0), 0u);
    // The console shows the same messages as the log, without the stamps.
    EXPECT_EQ(Lines(r.Output, false), log);
  }
}

TEST_P(DevputProgram, SuccessfulInstallAndSecondRunRestartsLog) {
  ASSERT_FALSE(Exe().empty());
  std::wstring inf = FDir.File(L"pkg.inf");
  test::WriteFileBytes(inf, "[Version]\r\nSignature=\"$Windows NT$\"\r\n");
  test::TProcessResult first = Run(L" \"PCI\\VEN_10EC&DEV_8168\" \"" + inf + L"\" /d");
  // Wine's install call always succeeds without a restart.
  EXPECT_EQ(first.ExitCode, 0u) << first.Output;
  std::vector<std::string> console = Lines(first.Output, false);
  // Six lines are the four common ones plus Success and ECode; the /d switch adds none.
  ASSERT_EQ(console.size(), 6u) << first.Output;
  EXPECT_EQ(console[4].rfind("Success: ", 0), 0u);
  EXPECT_EQ(console[5], "ECode: $00000000");

  // The second run has another id and a missing INF. Its log holds only this run's five lines, so
  // a new run restarts the log.
  test::TProcessResult second = Run(L" ROOT\\OTHER \"" + FDir.File(L"missing.inf") + L"\"");
  std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[1], "<hardwareid>: ROOT\\OTHER");
  EXPECT_EQ(log[3].rfind("Touch file error: ", 0), 0u);
}

// Instances are named x86 or x64 from the parameter, compared as wide strings.
INSTANTIATE_TEST_SUITE_P(Builds, DevputProgram, ::testing::Values(L"ZEL_DEVPUT32", L"ZEL_DEVPUT64"),
                         [](const auto& info) {
                           return std::string(info.param == std::wstring(L"ZEL_DEVPUT32") ? "x86"
                                                                                          : "x64");
                         });

}  // namespace
}  // namespace zel
