// The service formats applied to the shared device records.
#include <gtest/gtest.h>

#include "service/AnswerMerge.h"
#include "service/DevListFile.h"
#include "service/RegList.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

TDrvRec Device(const std::wstring& uid, const std::wstring& className) {
  TDrvRec rec;
  rec.DeviceUID = uid;
  rec.ClassName = className;
  rec.DevName = L"Device " + uid;
  rec.DrvInstRankInt = L"4294967295";
  rec.DrvInstRankHex = L"FFFFFFFF";
  return rec;
}

std::wstring Item(int id, const std::wstring& date, const std::wstring& url) {
  return L"<dev><id>" + std::to_wstring(id) + L"</id><date>" + date +
         L"</date><vers>2.0</vers><vendor>V</vendor><iddrv>7</iddrv><hwid>H" +
         std::to_wstring(id) + L"</hwid><inffile>a.inf</inffile><url>" + url +
         L"</url><fsize>10</fsize><fhash>0CC175B9C0F1B6A831C399E269772661</fhash>"
         L"<rank>R</rank><sorder>1</sorder><iorder>2</iorder></dev>";
}

TEST(Records, AnswerItemsLandInTheirDevicesAndMarkTheirClass) {
  TDrvList list;
  list.Add(Device(L"A", L"Network adapters"));
  list.Add(Device(L"B", L"Display adapters"));
  list.Add(Device(L"C", L"Sound"));
  TGUIDList classes;
  for (const wchar_t* name : {L"display adapters", L"Network adapters", L"Sound"}) {
    TGUIDRec cls;
    cls.ClassName = name;
    classes.Add(cls);
  }
  TSettings settings;
  const std::wstring answer = L"<errcode>0</errcode>" + Item(2, L"2016-11-05", L"u2") +
                              Item(3, L"", L"") + Item(4, L"2016-11-05", L"u4");
  EXPECT_EQ(MergeAnswerItems(answer, list, classes, settings), 2);
  EXPECT_FALSE(settings.IsSysUpdated);

  EXPECT_EQ(list[1].nDriverDate, L"");
  EXPECT_EQ(list[2].nDriverDate, L"2016-11-05");
  EXPECT_NE(list[2].FriendlynDriverDate, L"");
  EXPECT_NE(list[2].FriendlynDriverDate, L"unknown");
  EXPECT_EQ(list[2].URL, L"u2");
  EXPECT_EQ(list[2].RemHWID, L"H2");
  EXPECT_EQ(list[2].RemInstOrder, L"2");
  EXPECT_EQ(list[2].DevName, L"Device B");  // the installed side stays
  EXPECT_EQ(list[3].FriendlynDriverDate, L"unknown");
  EXPECT_EQ(list.Count(), 3);
  EXPECT_TRUE(classes[1].HasNew);   // "display adapters" matches "Display adapters"
  EXPECT_FALSE(classes[2].HasNew);
  EXPECT_TRUE(classes[3].HasNew);

  EXPECT_EQ(MergeAnswerItems(Item(1, L"2016-11-05", L"u1"), list, classes, settings), 1);
  EXPECT_TRUE(settings.IsSysUpdated);
}

TEST(Records, SavedListKeepsTheOffersAndAllTheirFields) {
  test::TTempDir dir;
  TDrvList list;
  TDrvRec offered = Device(L"PCI\\A&1", L"Net & <more>");
  offered.nDriverDate = L"2016-11-05";
  offered.URL = L"http://127.0.0.1:8642/files/a.zip";
  offered.RemInfSection = L"Sect";
  offered.RemFnHash = L"0CC175B9C0F1B6A831C399E269772661";
  list.Add(Device(L"PCI\\B", L"Net"));
  list.Add(offered);

  SaveDevListXML(list, true, dir.File(L"devlist.xml"));
  std::vector<TDrvRec> loaded = LoadDevListXML(dir.File(L"devlist.xml"));
  ASSERT_EQ(loaded.size(), 1u);
  TDrvRec expected = offered;
  expected.DrvInstRankInt.clear();  // the rank fields are not saved
  expected.DrvInstRankHex.clear();
  EXPECT_EQ(ToDevListRecord(loaded[0]), ToDevListRecord(expected));
  EXPECT_EQ(loaded[0].DrvInstRankInt, L"");
  EXPECT_EQ(loaded[0].ClassName, L"Net & <more>");

  SaveDevListXML(list, false, dir.File(L"all.xml"));
  EXPECT_EQ(LoadDevListXML(dir.File(L"all.xml")).size(), 2u);
  TDrvList none;
  none.Add(Device(L"X", L"Y"));
  SaveDevListXML(none, true, dir.File(L"none.xml"));
  EXPECT_TRUE(LoadDevListXML(dir.File(L"none.xml")).empty());
}

TEST(Records, InstalledListIsEncipheredWithTheProgramNamePhrase) {
  TSettings settings;
  settings.AppSettingsKey = L"Software\\ZelmarineTests\\Records";
  TSysVars vars;
  vars.AppName = L"zelmarine";
  const TRegListEnv env = InstalledListEnv(settings, vars);
  RegList1_AddUniqItem(env, L"PCI\\A", L"2016-11-05", L"R", 0, L"ok");
  EXPECT_NE(RegList1_FindItem(env, L"PCI\\A"), L"");

  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, settings.AppSettingsKey.c_str(), 0, KEY_READ, &key),
            0);
  BYTE buf[512];
  DWORD len = sizeof(buf);
  EXPECT_EQ(RegQueryValueExW(key, L"idevuids", nullptr, nullptr, buf, &len), 0);
  RegCloseKey(key);
  const std::string stored(reinterpret_cast<char*>(buf), len);
  EXPECT_EQ(stored.find("PCI"), std::string::npos);
  EXPECT_EQ(stored.size(), RegList1_FindItem(env, L"PCI\\A").size() + 2);

  // Another program name is another key: the rows do not read back.
  vars.AppName = L"other";
  EXPECT_EQ(RegList1_FindItem(InstalledListEnv(settings, vars), L"PCI\\A"), L"");
  RegDeleteKeyW(HKEY_CURRENT_USER, settings.AppSettingsKey.c_str());
}

}  // namespace
}  // namespace zel
