/*
 * Checks a device property helper against fixture devices and checks the text converters it relies
 * on. Each fixture test binds the setup API in SetUp and opens its own raw device set. It points
 * the helper at one device by instance id, reads properties, and TearDown drops the binding again.
 * The plain tests cover flag bits, enumerated codes, multi-string blocks and GUID text, with no
 * device needed.
 */
#include <gtest/gtest.h>

#include "core/DebugLog.h"
#include "devices/DevText.h"
#include "devices/DeviceHelper.h"
#include "devices/DriverKey.h"
#include "devices/SetupApi.h"
#include "tests/devices/FixtureMachine.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

class DeviceHelperTest : public testing::Test {
 protected:
  // Each load here is balanced by the unload in TearDown, so the binding's reference count is back
  // at zero between tests; the binding tests assert it starts at zero.
  void SetUp() override { ASSERT_TRUE(LoadSetupApi()); }
  void TearDown() override { UnloadSetupApi(); }
  // A helper pointed at one fixture device.
  void Point(const std::wstring& instanceId) {
    SP_DEVINFO_DATA data;
    ASSERT_TRUE(FSet.Find(instanceId, data)) << instanceId;
    // The helper borrows the list handle owned by FSet, which lives as long as the fixture, so the
    // handle stays valid for the whole test.
    FHelper.SetDeviceListHandle(FSet.Get());
    FHelper.SetDeviceInfoData(data);
  }
  // Constructed with the fixture, before SetUp. It calls SetupAPI directly rather than through the
  // bound API, so finding a device does not depend on the code under test.
  test::TRawDeviceSet FSet;
  TDeviceHelper FHelper;
};

const wchar_t* const kAudio =
    L"HDAUDIO\\FUNC_01&VEN_10EC&DEV_0887&SUBSYS_1458A182&REV_1003\\4&1A2B3C4D&0&0001";
const wchar_t* const kCamera = L"USB\\VID_0E8D&PID_2008\\5&2C3D4E5F&0&16";

// Multi-string properties come back joined with ", ", and a property the device lacks, such as
// FriendlyName here, comes back as an empty string.
TEST_F(DeviceHelperTest, TextPropertiesJoinListsAndCutSingleTexts) {
  Point(kAudio);
  EXPECT_EQ(FHelper.HardwareID(),
            L"HDAUDIO\\FUNC_01&VEN_10EC&DEV_0887&SUBSYS_1458A182&REV_1003, "
            L"HDAUDIO\\FUNC_01&VEN_10EC&DEV_0887&SUBSYS_1458A182");
  EXPECT_EQ(FHelper.Description(), L"Realtek High Definition Audio");
  EXPECT_EQ(FHelper.FriendlyName(), L"");
  EXPECT_EQ(FHelper.Manufacturer(), L"Realtek");
  EXPECT_EQ(FHelper.Service(), L"HDAudBus");
  EXPECT_EQ(FHelper.DriverName(), L"{4D36E96C-E325-11CE-BFC1-08002BE10318}\\0010");
  // Calling Point again retargets the same helper, so one test can read several devices in turn.
  Point(L"ROOT\\SWENUM\\0000");
  EXPECT_EQ(FHelper.HardwareID(), L"ROOT\\SWENUM");  // a single part, no separator
  EXPECT_EQ(FHelper.CompatibleIDS(), L"");
}

TEST_F(DeviceHelperTest, NumbersGuidsAndNonTextTypes) {
  Point(kCamera);
  // ConfigFlags is a number: as text it is empty, as a number it names its bits.
  std::wstring text = L"stale";
  // Reading a number-typed property as text clears the caller's string instead of keeping the
  // earlier "stale" value.
  FHelper.GetStringProperty(SPDRP_CONFIGFLAGS, text);
  EXPECT_EQ(text, L"");
  // 0x401 has bits 0x1 and 0x400 set; ConfigFlags lists their names lowest bit first, as the
  // bit-order test below also shows.
  EXPECT_EQ(FHelper.GetDWORDProperty(SPDRP_CONFIGFLAGS), 0x401u);
  EXPECT_EQ(FHelper.ConfigFlags(), L"CONFIGFLAG_DISABLED, CONFIGFLAG_FINISH_INSTALL");
  EXPECT_EQ(GuidToText(FHelper.ClassGUID()), L"{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}");
  EXPECT_EQ(FHelper.DeviceClassDescription(), L"Imaging devices");
  // Properties the device does not have.
  EXPECT_EQ(FHelper.UINumber(), 0u);
  EXPECT_EQ(FHelper.RemovalPolicy(), L"");
  EXPECT_EQ(FHelper.PowerData(), L"");
  EXPECT_EQ(GuidToText(FHelper.BusTypeGUID()), L"{00000000-0000-0000-0000-000000000000}");
}

// Debug mode is on only around ReadDriverKey, so the log holds only that call's lines: one for
// each value whose registry type is not text, and none for the text-typed InfPath.
TEST_F(DeviceHelperTest, DriverValuesOfOddTypesReadAsEmptyAndAreLogged) {
  Point(kCamera);
  test::TTempDir dir;
  SetDebugLogFile(dir.File(L"debug.log"));
  SetDebugMode(true);
  TDriverKeyValues v = ReadDriverKey(FHelper.DriverName());
  SetDebugMode(false);
  EXPECT_TRUE(v.HasInfPath);
  EXPECT_EQ(v.InfPath, L"oem60.inf");
  EXPECT_EQ(v.DriverDate, L"4-4-2014");
  EXPECT_EQ(v.DriverVersion, L"");  // REG_DWORD
  EXPECT_EQ(v.ProviderName, L"");   // REG_BINARY
  std::string log = test::ReadFileBytes(dir.File(L"debug.log"));
  EXPECT_NE(log.find("value DriverVersion of "), std::string::npos) << log;
  EXPECT_NE(log.find("value ProviderName of "), std::string::npos) << log;
  EXPECT_EQ(log.find("value InfPath"), std::string::npos) << log;
}

TEST_F(DeviceHelperTest, UnboundSetupApiGivesEmptyResults) {
  Point(kAudio);
  // With the binding gone mid-test, the helper still answers, giving empty text and zero instead
  // of throwing.
  UnloadSetupApi();
  EXPECT_EQ(FHelper.HardwareID(), L"");
  EXPECT_EQ(FHelper.GetDWORDProperty(SPDRP_CONFIGFLAGS), 0u);
  EXPECT_EQ(FHelper.DeviceClassDescription(), L"");
  // Reloads so the unload in TearDown brings the count from one back to zero.
  ASSERT_TRUE(LoadSetupApi());
}

TEST(DeviceTextTest, BitNamesInBitOrder) {
  EXPECT_EQ(CapabilitiesText(0), L"");
  EXPECT_EQ(CapabilitiesText(0x10 | 0x4 | 0x200 | 0x400),
            L"CM_DEVCAP_REMOVABLE, CM_DEVCAP_UNIQUEID, CM_DEVCAP_NONDYNAMIC");
  EXPECT_EQ(ConfigFlagsText(0x8000 | 0x1), L"CONFIGFLAG_DISABLED, CONFIGFLAG_VERIFY_HARDWARE");
  EXPECT_EQ(PowerCapabilitiesText(0x100 | 0x8 | 0x200),
            L"PDCAP_D3_SUPPORTED, PDCAP_WARM_EJECT_SUPPORTED");
}

// Codes outside a table print as "unknown 0x" plus eight upper-case hex digits. Negative values
// print their 32-bit pattern, so -2 gives FFFFFFFE and 17 gives 00000011. LegacyBusType names the
// range -1 through 16.
TEST(DeviceTextTest, EnumeratedValues) {
  struct {
    std::wstring got, expected;
  } cases[] = {
      {RemovalPolicyText(0), L""},
      {RemovalPolicyText(3), L"CM_REMOVAL_POLICY_EXPECT_SURPRISE_REMOVAL"},
      {RemovalPolicyText(4), L"unknown 0x00000004"},
      {InstallStateText(0), L"CM_INSTALL_STATE_INSTALLED"},
      {InstallStateText(3), L"CM_INSTALL_STATE_FINISH_INSTALL"},
      {InstallStateText(0xABCDEF12), L"unknown 0xABCDEF12"},
      {LegacyBusTypeText(-1), L"InterfaceTypeUndefined"},
      {LegacyBusTypeText(0), L"Internal"},
      {LegacyBusTypeText(5), L"PCIBus"},
      {LegacyBusTypeText(16), L"MaximumInterfaceType"},
      {LegacyBusTypeText(17), L"unknown 0x00000011"},
      {LegacyBusTypeText(-2), L"unknown 0xFFFFFFFE"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(DeviceTextTest, MultiTextJoinsUpToTheFirstEmptyPart) {
  // The literal has eight elements, its implicit terminator included, so the count of 8 covers the
  // whole block.
  const wchar_t abc[] = L"A\0B\0C\0\0";
  EXPECT_EQ(JoinMultiSz(abc, 8), L"A, B, C");
  const wchar_t one[] = L"PCI\\VEN_1\0\0";
  EXPECT_EQ(JoinMultiSz(one, 11), L"PCI\\VEN_1");
  const wchar_t gap[] = L"A\0\0B\0\0";
  // Joining stops at the first empty string, so "B" after the double zero is never reached.
  EXPECT_EQ(JoinMultiSz(gap, 6), L"A");
  // A block that lacks its final zeros ends with the data.
  const wchar_t cut[] = {L'A', 0, L'B'};
  EXPECT_EQ(JoinMultiSz(cut, 3), L"A, B");
  // A count of zero reads nothing and gives an empty string.
  EXPECT_EQ(JoinMultiSz(abc, 0), L"");
}

// Parsing accepts lower-case digits and printing always gives upper case. Missing braces, a
// non-hex digit or a wrong separator make TextToGuid return false.
TEST(DeviceTextTest, GuidTextRoundTrip) {
  GUID g;
  ASSERT_TRUE(TextToGuid(L"{4d36e97d-e325-11ce-bfc1-08002be10318}", g));
  EXPECT_EQ(GuidToText(g), L"{4D36E97D-E325-11CE-BFC1-08002BE10318}");
  for (const wchar_t* bad :
       {L"", L"4D36E97D-E325-11CE-BFC1-08002BE10318", L"{4D36E97D-E325-11CE-BFC1-08002BE1031G}",
        L"{4D36E97D+E325-11CE-BFC1-08002BE10318}"})
    EXPECT_FALSE(TextToGuid(bad, g)) << bad;
}

}  // namespace
}  // namespace zel
