// zelcli against a driver service that misbehaves on purpose: every kind of broken answer ends
// the scan with the service-error code and a clear message, soon, whatever the answer's size.
#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace zel {
namespace {

TEST(HostileService, EveryBrokenAnswerIsAServiceError) {
  const std::wstring exe = test::EnvPath(L"ZEL_CLI");
  const std::wstring state = test::EnvPath(L"ZEL_REFSERVICE_STATE");
  ASSERT_FALSE(exe.empty());
  ASSERT_FALSE(state.empty());
  wchar_t url[256] = L"";
  GetEnvironmentVariableW(L"ZEL_REFSERVICE_URL", url, 256);
  // The trickle mode is left to the HTTP client's tests, which can shorten the deadline.
  for (const char* mode : {"huge", "gzip_bomb", "long_length", "short_length", "many_items",
                           "far_values", "big_numbers", "bad_status", "nan_fields"}) {
    SCOPED_TRACE(mode);
    // Written aside and renamed: the service must never read a half-written faults file.
    test::WriteFileBytes(state + L"\\faults.new", std::string("hostile=") + mode + "\n");
    ASSERT_TRUE(MoveFileExW((state + L"\\faults.new").c_str(), (state + L"\\faults").c_str(),
                            MOVEFILE_REPLACE_EXISTING));
    const std::string noInput;
    const DWORD start = GetTickCount();
    test::TProcessResult r =
        test::RunProcess(L"\"" + exe + L"\" scan --service " + url, L"", &noInput);
    EXPECT_EQ(r.ExitCode, 4u) << r.Output;
    EXPECT_NE(r.Output.find("unusable answer"), std::string::npos) << r.Output;
    EXPECT_LT(GetTickCount() - start, 60000u);
  }
  test::WriteFileBytes(state + L"\\faults", "");
}

}  // namespace
}  // namespace zel
