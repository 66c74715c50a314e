#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "devices/SysFacts.h"
#include "devices/Wmi.h"

namespace zel {
namespace {

// WMI as a table of answers by class; a class without an answer fails its query.
class TFakeWmi : public TWmiQuery {
 public:
  std::map<std::wstring, std::vector<std::vector<std::wstring>>> Rows;
  std::vector<std::wstring> Asked;
  std::vector<std::vector<std::wstring>> Select(const std::wstring& wql,
                                                const std::vector<std::wstring>&) override {
    Asked.push_back(wql);
    std::wstring cls = wql.substr(wql.rfind(L' ') + 1);
    auto it = Rows.find(cls);
    if (it == Rows.end()) throw std::runtime_error("0x80041002");
    return it->second;
  }
};

TEST(WmiFactsTest, EachQueryHasItsOwnFallback) {
  TFakeWmi wmi;
  wmi.Rows[L"Win32_ComputerSystem"] = {{L"System manufacturer", L"System Product Name"}};
  wmi.Rows[L"Win32_BaseBoard"] = {{L"Acme", L"B1", L"S1"}, {L"ASUSTeK", L"PRIME Z390-A", L"190"}};
  wmi.Rows[L"Win32_BIOS"] = {{L"  BIOS Date: 05/08/19 ", L"System Serial Number"}};
  TSysInfo info;
  info.SysDriveLetter = L"D:";
  QueryWMIFacts(info, &wmi);
  EXPECT_EQ(wmi.Asked.size(), 5u);
  EXPECT_EQ(info.CompManuf, L"No name");
  EXPECT_EQ(info.CompModel, L"No name");
  EXPECT_EQ(info.CPUName, L"Undefined");
  EXPECT_EQ(info.CPUSerial, L"Undefined");
  EXPECT_EQ(info.SysUserName, L"Undefined");
  EXPECT_EQ(info.SysDriveLetter, L"");
  // Several boards: the last one's values remain.
  EXPECT_EQ(info.MBManuf, L"ASUSTeK");
  EXPECT_EQ(info.MBProdName, L"PRIME Z390-A");
  EXPECT_EQ(info.MBSerial, L"190");
  EXPECT_EQ(info.BIOSVersion, L"BIOS Date: 05/08/19");
}

TEST(WmiFactsTest, NoNameRulesAreExactAndSerialTextIsRemovedEverywhere) {
  TFakeWmi wmi;
  wmi.Rows[L"Win32_ComputerSystem"] = {{L"SYSTEM MANUFACTURER", L"System Product Name "}};
  wmi.Rows[L"Win32_Processor"] = {{L"Intel(R) Core(TM) i7", L"BFEBFBFF000906EA", L"DESKTOP-1"}};
  wmi.Rows[L"Win32_OperatingSystem"] = {{L"C:"}};
  wmi.Rows[L"Win32_BaseBoard"] = {};
  wmi.Rows[L"Win32_BIOS"] = {{L"System Serial NumberALASKA", L"System Serial Number x"}};
  TSysInfo info;
  QueryWMIFacts(info, &wmi);
  EXPECT_EQ(info.CompManuf, L"SYSTEM MANUFACTURER");
  // Values arrive trimmed from the connection; here the fake hands the blank through.
  EXPECT_EQ(info.CompModel, L"System Product Name ");
  EXPECT_EQ(info.CPUName, L"Intel(R) Core(TM) i7");
  EXPECT_EQ(info.SysUserName, L"DESKTOP-1");
  EXPECT_EQ(info.SysDriveLetter, L"C:");
  EXPECT_EQ(info.MBManuf, L"");  // no board object: the fields stay as they were
  EXPECT_EQ(info.BIOSVersion, L"ALASKA  x");
}

TEST(WmiFactsTest, NoConnectionGivesEveryFallback) {
  TSysInfo info;
  info.SysDriveLetter = L"C:";
  QueryWMIFacts(info, nullptr);
  for (const std::wstring* f :
       {&info.CompManuf, &info.CompModel, &info.CPUName, &info.CPUSerial, &info.SysUserName,
        &info.MBManuf, &info.MBProdName, &info.MBSerial, &info.BIOSVersion})
    EXPECT_EQ(*f, L"Undefined");
  EXPECT_EQ(info.SysDriveLetter, L"");
}

TEST(DiskSerialTest, Decoding) {
  const std::string hex40 = "3957202020202020202020202020202020202020";
  struct {
    std::string raw, decoded;
  } cases[] = {
      // pairs 39 57 give "9W", swapped within the word: "W9"
      {hex40, "W9"},
      {hex40 + "4142", "W9"},  // 44 digits: only the first 40 are read
      {"5A4E30303030303030303030303030303030"
       "4B20",
       "NZ0000000000000000 K"},
      {"  S4EVNF0M123456  ", "S4EVNF0M123456"},  // short: trimmed only
      {" " + hex40, hex40},  // starts with a blank: the first pair is not hexadecimal
      {"ZZ" + hex40.substr(2), "ZZ" + hex40.substr(2)},  // not hexadecimal
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeDiskSerial(c.raw, 40), c.decoded) << c.raw;
}

TEST(DiskDescriptorTest, ModelAndSerialFromTheirOffsets) {
  std::vector<unsigned char> d(120, 0);
  auto put32 = [&](size_t pos, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[pos + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  put32(16, 40);
  put32(24, 80);
  const char model[] = "Samsung\x01 SSD 860";
  std::copy(model, model + sizeof model - 1, d.begin() + 40);
  const char serial[] = " S3Z\x02";
  std::copy(serial, serial + sizeof serial - 1, d.begin() + 80);
  std::string m, s;
  ASSERT_TRUE(ParseStorageDescriptor(d.data(), d.size(), m, s));
  EXPECT_EQ(m, "Samsung SSD 860");  // control bytes dropped from the model only
  EXPECT_EQ(s, " S3Z\x02");

  put32(16, 0);     // absent
  put32(24, 5000);  // outside the data
  ASSERT_TRUE(ParseStorageDescriptor(d.data(), d.size(), m, s));
  EXPECT_EQ(m, "");
  EXPECT_EQ(s, "");
  EXPECT_FALSE(ParseStorageDescriptor(d.data(), 20, m, s));

  // A model without its ending zero stops at 40 bytes and at the end of the data.
  put32(16, 100);
  std::fill(d.begin() + 100, d.end(), 'A');
  ASSERT_TRUE(ParseStorageDescriptor(d.data(), d.size(), m, s));
  EXPECT_EQ(m, std::string(20, 'A'));
}

TEST(MemoryTextTest, MegabytesUpToOneGigabyteThenWholeGigabytesHalfToEven) {
  const std::pair<uint32_t, const wchar_t*> cases[] = {
      {0, L"0 MB"},    {768, L"768 MB"}, {1024, L"1024 MB"}, {1025, L"1 GB"},  {1536, L"2 GB"},
      {2560, L"2 GB"}, {3584, L"4 GB"},  {8076, L"8 GB"},    {16303, L"16 GB"}};
  for (const auto& c : cases) EXPECT_EQ(PhysMemText(c.first), c.second) << c.first;
  EXPECT_FALSE(IsLaptopBatteryFlag(128));
  EXPECT_TRUE(IsLaptopBatteryFlag(255));
  EXPECT_TRUE(IsLaptopBatteryFlag(1));
}

}  // namespace
}  // namespace zel
