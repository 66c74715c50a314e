// The machine facts and the Windows naming as the diagnostic reports them under Wine's
// Windows 10, 7 and XP modes (chosen per program through Wine's AppDefaults).
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <sstream>

#include "tests/support/TestSupport.h"

namespace zel {
namespace {

using test::TTempDir;

std::map<std::string, std::string> Fields(const std::string& output) {
  std::map<std::string, std::string> out;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t colon = line.find(": ");
    if (colon != std::string::npos) out[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return out;
}

// Runs a copy of the diagnostic under its own name, with Wine reporting the given version.
std::string RunAs(const std::wstring& mode, const std::wstring& args) {
  std::wstring exe = test::EnvPath(L"ZEL_INVENTORY");
  EXPECT_FALSE(exe.empty());
  TTempDir dir;
  std::wstring name = L"zelfacts_" + mode + L".exe";
  EXPECT_TRUE(CopyFileW(exe.c_str(), dir.File(name).c_str(), FALSE));
  std::wstring key = L"Software\\Wine\\AppDefaults\\" + name;
  HKEY k;
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k,
                            nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(k, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(mode.c_str()),
                 static_cast<DWORD>((mode.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(k);
  test::TProcessResult r = test::RunProcess(L"\"" + dir.File(name) + L"\" " + args);
  RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
  EXPECT_EQ(r.ExitCode, 0u) << r.Output;
  return r.Output;
}

TEST(FactsUnderWineTest, WindowsVersionsAreNamed) {
  struct {
    const wchar_t* mode;
    const char* version;
    const char* product;
    const char* prodType;
    const char* abbr;
    const char* fullName;
  } rows[] = {
      {L"win10", "10.0.18362", "Windows 10", "Ultimate N", "10-64",
       "Windows 10 64bit (10.0) Ultimate N (build 18362)"},
      // Wine's Windows 7 mode reports a server product type (3) and edition 7.
      {L"win7", "6.1.7601", "Windows Server 2008 R2", "Server Standard", "7-64",
       "Windows Server 2008 R2 64bit (6.1) Server Standard (build 7601) Service Pack 1"},
      {L"winxp", "5.1.2600", "Windows XP", "Professional", "xp-64",
       "Windows XP 64bit (5.1) Professional (build 2600) Service Pack 3"},
  };
  for (const auto& r : rows) {
    auto f = Fields(RunAs(r.mode, L"--facts"));
    EXPECT_EQ(f["Version"], r.version);
    EXPECT_EQ(f["Product"], r.product);
    EXPECT_EQ(f["ProdType"], r.prodType);
    EXPECT_EQ(f["Abbr"], r.abbr);
    EXPECT_EQ(f["Is3264"], "64");  // a 32-bit program in a 64-bit prefix
    EXPECT_EQ(f["FullName"], r.fullName);
  }
}

TEST(FactsUnderWineTest, MachineFactsWithWinesGapsFilledByFallbacks) {
  auto f = Fields(RunAs(L"win10", L"--facts"));
  EXPECT_EQ(f["CompManuf"], "The Wine Project");
  // Wine cannot read Win32_Processor.SystemName: the whole processor query falls back.
  EXPECT_EQ(f["CPUName"], "Undefined");
  EXPECT_EQ(f["SysUserName"], "Undefined");
  EXPECT_EQ(f["BIOSVersion"], "Undefined");  // Win32_BIOS.Caption fails the same way
  EXPECT_EQ(f["SysDriveLetter"], "C:");
  EXPECT_EQ(f["HDDModel"], "");  // Wine's storage descriptor has no strings
  EXPECT_EQ(f["IsLaptop"], "no");
  const std::string mem = f["PhysMem"];
  ASSERT_GT(mem.size(), 3u);
  EXPECT_TRUE(mem.substr(mem.size() - 3) == " GB" || mem.substr(mem.size() - 3) == " MB") << mem;
}

TEST(FactsUnderWineTest, InventoryListsTheFixtureMachine) {
  std::string out = RunAs(L"win10", L"--devices");
  EXPECT_NE(out.find("1 {4D36E97D-E325-11CE-BFC1-08002BE10318} "), std::string::npos);
  EXPECT_NE(out.find("USB\\VID_1A86&PID_7523\\5&2C3D4E5F&0&9\r\n  DevName: Unknown Device with "
                     "Missing Driver\r\n"),
            std::string::npos);
  EXPECT_EQ(out.find("STORAGE\\VOLUME"), std::string::npos);
}

}  // namespace
}  // namespace zel
