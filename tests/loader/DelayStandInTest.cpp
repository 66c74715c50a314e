// A delay-linked library or function that the system lacks: the call returns 0 with
// ERROR_PROC_NOT_FOUND, the module-load log names what is missing, and the program goes on with
// its stack intact (a stand-in that took the wrong count of argument bytes would leave the
// caller's stack pointer off and the test would crash on return). The two entries below come from
// delay-import libraries built for this test (absent-delay.def, version-extra-delay.def).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/DelayLoad.h"
#include "core/Modules.h"
#include "core/win/Module.h"
#include "tests/support/TestSupport.h"

extern "C" DWORD WINAPI ZelAbsentCall(DWORD a, DWORD b, DWORD c);
extern "C" DWORD WINAPI ZelNotInVersion(LPCWSTR name, LPDWORD handle);
extern "C" DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR name, LPDWORD handle);

namespace zel {
namespace {

size_t Count(const std::string& s, const std::string& part) {
  size_t n = 0;
  for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
  return n;
}

class DelayStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t old[MAX_PATH] = L"";
    GetEnvironmentVariableW(L"temp", old, MAX_PATH);
    FOldTemp = old;
    SetEnvironmentVariableW(L"temp", FDir.Path().c_str());
  }
  void TearDown() override { SetEnvironmentVariableW(L"temp", FOldTemp.c_str()); }
  std::string Log() { return test::ReadFileBytes(FDir.File(L"zelload.log")); }

  test::TTempDir FDir;
  std::wstring FOldTemp;
};

// Kept out of line so each call is a real call with its own stack frame around it.
__attribute__((noinline)) DWORD CallAbsentTwice(DWORD seed) {
  volatile DWORD guard = seed ^ 0x5A5A5A5Au;
  DWORD r = ZelAbsentCall(seed, seed + 1, seed + 2);
  r |= ZelAbsentCall(seed + 3, seed + 4, seed + 5);
  return guard == (seed ^ 0x5A5A5A5Au) ? r : 0xDEADu;
}

TEST_F(DelayStandIn, MissingLibraryIsLoggedOnceAndEveryCallFailsCleanly) {
  for (DWORD i = 0; i < 50; ++i) {
    SetLastError(0);
    ASSERT_EQ(CallAbsentTwice(i), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  }
  const std::string log = Log();
  EXPECT_EQ(Count(log, "Load function error: zel-absent.dll\n\r"), 1u) << log;
  EXPECT_EQ(Count(log, "Load function error: ZelAbsentCall\n\r"), 1u) << log;
}

TEST_F(DelayStandIn, MissingFunctionOfAPresentLibraryLeavesItsOtherFunctionsWorking) {
  DWORD handle = 0;
  SetLastError(0);
  EXPECT_EQ(ZelNotInVersion(L"kernel32.dll", &handle), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_GT(GetFileVersionInfoSizeW((SystemFolder() + L"\\kernel32.dll").c_str(), &handle), 0u);
  const std::string log = Log();
  EXPECT_EQ(Count(log, "Load function error: ZelNotInVersion\n\r"), 1u) << log;
  EXPECT_EQ(Count(log, "version.dll"), 0u) << log;
}

TEST_F(DelayStandIn, BindingAtStartLogsWhatIsMissingAndLoadsTheRestFromTheSystemFolder) {
  BindDelayLoadedModules();
  const std::string log = Log();
  EXPECT_EQ(Count(log, "Load function error: zel-absent.dll\n\r"), 1u) << log;
  EXPECT_EQ(Count(log, "Load function error: ZelNotInVersion\n\r"), 1u) << log;
  EXPECT_EQ(Count(log, "\r\n"), 2u) << log;
  for (const wchar_t* dll : {L"version.dll", L"wininet.dll", L"crypt32.dll", L"winspool.drv"}) {
    HMODULE loaded = GetModuleHandleW(dll);
    ASSERT_NE(loaded, nullptr) << dll;
    EXPECT_TRUE(IsInSystemFolder(ModuleFileName(loaded))) << ModuleFileName(loaded);
  }
}

}  // namespace
}  // namespace zel
