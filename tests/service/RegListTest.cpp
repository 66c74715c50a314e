/*
 * Tests list storage in the registry under an HKCU key unique to each fixture. The rows are joined
 * with CRLF, passed through the cipher, stored as REG_BINARY, and a REG_DWORD "_sz" value beside
 * them holds the byte length. The tests also cover the installed list's add, find, listing and
 * aging, and its debug-log output. The fixture gives the same XOR function for both cipher
 * directions and deletes the key and resets debug logging when it is destroyed.
 */
#include "service/RegList.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/DebugLog.h"
#include "core/win/Error.h"
#include "service/formats/RegListRows.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

// A stand-in for the resource cipher: same length, and not the plain text.
std::string Xor(const std::string& s) {
  std::string out = s;
  // The key byte cycles through 0x5A to 0x60 by position, and XOR applied twice restores the
  // input, so one function serves both directions and keeps the length.
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ (0x5A + i % 7));
  return out;
}

class RegList : public ::testing::Test {
 protected:
  RegList() {
    // The tick count plus a counter gives every fixture object its own key, so no test sees
    // another test's values.
    FEnv.SettingsKey = L"Software\\ZelmarineTests\\RegList" + std::to_wstring(GetTickCount()) +
                       L"_" + std::to_wstring(++FCounter);
    FEnv.Cipher = TListCipher{Xor, Xor};
  }
  ~RegList() override {
    RegDeleteKeyW(HKEY_CURRENT_USER, FEnv.SettingsKey.c_str());
    SetDebugMode(false);
    SetDebugLogFile(L"");
  }
  // Returns the raw bytes and the type of a value. It gives an empty string when the value is
  // missing or larger than the 4096-byte buffer.
  std::string RawValue(const std::wstring& name, DWORD& type) {
    HKEY key;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, FEnv.SettingsKey.c_str(), 0, KEY_READ, &key), 0);
    BYTE buf[4096];
    DWORD len = sizeof(buf);
    LONG rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, buf, &len);
    RegCloseKey(key);
    return rc == 0 ? std::string(reinterpret_cast<char*>(buf), len) : std::string();
  }
  TRegListEnv FEnv;
  static inline int FCounter = 0;
};

TEST_F(RegList, StoresTheEncipheredTextAndItsSize) {
  // Reading a list that was never written gives no rows.
  EXPECT_TRUE(ReadRegList(FEnv, L"idevuids").empty());
  WriteRegList(FEnv, L"idevuids", {L"a###b", L"", L"c"});
  DWORD type = 0;
  // Every row, the empty one and the last included, ends in CRLF: 5 + 2 + 2 + 1 + 2 = 12 bytes,
  // the length stored in "_sz".
  EXPECT_EQ(Xor(RawValue(L"idevuids", type)), "a###b\r\n\r\nc\r\n");
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  std::string size = RawValue(L"idevuids_sz", type);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(size, std::string("\x0C\0\0\0", 4));
  EXPECT_EQ(ReadRegList(FEnv, L"idevuids"), (std::vector<std::wstring>{L"a###b", L"", L"c"}));
}

// Each case overwrites the size value with a wrong number, a wrong type or a short binary. Reading
// must still return the stored rows, so the list does not depend on that value.
TEST_F(RegList, AStoredSizeThatDisagreesIsNotTrusted) {
  const std::vector<std::wstring> rows = {L"PCI\\DEV_1###2016-11-05###FF01###0###ok###736000"};
  struct Case {
    const char* what;
    DWORD type;
    std::string data;
  } cases[] = {
      {"huge", REG_DWORD, std::string("\xFF\xFF\xFF\xFF", 4)},
      {"too small", REG_DWORD, std::string("\x03\0\0\0", 4)},
      {"too big", REG_DWORD, std::string("\x00\x10\0\0", 4)},
      {"zero", REG_DWORD, std::string("\0\0\0\0", 4)},
      {"text", REG_SZ, std::string("9\0\0\0", 4)},
      {"short binary", REG_BINARY, std::string("\x40", 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rewriting the list first makes every case start from the same single row.
    WriteRegList(FEnv, kInstalledListName, rows);
    HKEY key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, FEnv.SettingsKey.c_str(), 0, KEY_SET_VALUE, &key), 0);
    RegSetValueExW(key, L"idevuids_sz", 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                   static_cast<DWORD>(c.data.size()));
    RegCloseKey(key);
    EXPECT_EQ(ReadRegList(FEnv, kInstalledListName), rows);
    // The next write puts the right size back.
    RegList1_AddUniqItem(FEnv, L"PCI\\DEV_2", L"2017-01-01", L"FF02", 0, L"ok");
    DWORD type = 0;
    const DWORD listSize = static_cast<DWORD>(RawValue(L"idevuids", type).size());
    // The stored size equals the byte length of the stored list, kept as a 4-byte DWORD in native
    // order.
    EXPECT_EQ(RawValue(L"idevuids_sz", type),
              std::string(reinterpret_cast<const char*>(&listSize), 4));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(ReadRegList(FEnv, kInstalledListName).size(), 2u);
  }
}

TEST_F(RegList, AddFindAndAge) {
  WriteRegList(FEnv, kInstalledListName, {L"other layout"});
  // Adding DEV_1 a second time replaces its earlier row and puts the new row at the end. The
  // old-layout row keeps its place, and each new row ends with today's day number.
  RegList1_AddUniqItem(FEnv, L"PCI\\DEV_1", L"2016-11-05", L"FF01", 0, L"first");
  RegList1_AddUniqItem(FEnv, L"PCI\\DEV_2", L"2017-01-01", L"FF02", 3758096907u, L"E000020B");
  RegList1_AddUniqItem(FEnv, L"PCI\\DEV_1", L"2018-02-02", L"FF03", 100, L"INF FILE NOT FOUND");

  // Takes the whole-day part of the local fractional day number, which is the same value
  // AddUniqItem writes as the entry day.
  const int64_t today = static_cast<int64_t>(std::floor(LocalNowDayNumber()));
  std::vector<std::wstring> rows = ReadRegList(FEnv, kInstalledListName);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], L"other layout");
  EXPECT_EQ(rows[1], L"PCI\\DEV_2###2017-01-01###FF02###3758096907###E000020B###" +
                         std::to_wstring(today));
  EXPECT_EQ(rows[2], L"PCI\\DEV_1###2018-02-02###FF03###100###INF FILE NOT FOUND###" +
                         std::to_wstring(today));

  EXPECT_EQ(RegList1_FindItem(FEnv, L"PCI\\DEV_2"), rows[1]);
  EXPECT_EQ(RegList1_GetItem(rows[1]).Code, 3758096907u);
  EXPECT_EQ(RegList1_FindItem(FEnv, L"PCI\\DEV_9"), L"");
  // UIDs are matched case-sensitively.
  EXPECT_EQ(RegList1_FindItem(FEnv, L"pci\\dev_2"), L"");

  std::vector<std::wstring> available = {L"kept"};
  // Appends to what the vector already holds: "uid###driverdate" for each row. The old-layout row
  // has empty fields and gives a bare "###".
  RegList1_GetAvailableDevUID(FEnv, available);
  EXPECT_EQ(available, (std::vector<std::wstring>{L"kept", L"###", L"PCI\\DEV_2###2017-01-01",
                                                  L"PCI\\DEV_1###2018-02-02"}));

  // A limit of one day keeps today's rows and drops the unparseable row, and a limit of 0 drops
  // everything.
  RegList1_DeleteOldItems(FEnv, 1);  // today's rows stay, the other layout goes
  EXPECT_EQ(ReadRegList(FEnv, kInstalledListName), (std::vector<std::wstring>{rows[1], rows[2]}));
  RegList1_DeleteOldItems(FEnv, 0);
  EXPECT_TRUE(ReadRegList(FEnv, kInstalledListName).empty());
}

TEST_F(RegList, ResultTextWithSeparatorHidesTheRow) {
  test::TTempDir dir;
  SetDebugMode(true);
  SetDebugLogFile(dir.File(L"debug.log"));
  FEnv.TmpDir = dir.Path();
  // A result text with "###" stores a row of seven fields, which FindItem skips because it needs
  // exactly five separators, and it logs that. With debug mode on, AddUniqItem also writes the
  // list to tmplist_AddUniqItem.txt in TmpDir, starting with the new row.
  RegList1_AddUniqItem(FEnv, L"USB\\X", L"2016-11-05", L"1", 5, L"failed###retry");
  EXPECT_EQ(RegList1_FindItem(FEnv, L"USB\\X"), L"");
  const std::string log = test::ReadFileBytes(dir.File(L"debug.log"));
  EXPECT_NE(log.find("  RegList1_AddUniqItem 1 #2016-11-05#"), std::string::npos);
  EXPECT_NE(log.find("  RegList1_FindItem Count of values in one row not equals 5"),
            std::string::npos);
  EXPECT_EQ(test::ReadFileBytes(dir.File(L"tmplist_AddUniqItem.txt"))
                .rfind("USB\\X###2016-11-05###1###5###failed###retry###", 0),
            0u);
}

}  // namespace
}  // namespace zel
