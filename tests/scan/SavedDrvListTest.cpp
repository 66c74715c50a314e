/*
 * Writes a device list file with SaveDevListFile, reads it back with LoadSavedDrvRecs, and merges
 * it into a live device list with MergeSavedDrvList. The checks cover which saved fields reach the
 * matching current devices, which fields keep their current values, and that a missing file
 * throws.
 */
#include <gtest/gtest.h>

#include "scan/SavedDrvList.h"
#include "service/DevListFile.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

// Saved looks each field up by name in kDevListFields, so the record does not depend on field
// positions; fields it does not name stay empty.
TDevListRecord Saved(const std::wstring& uid, const std::wstring& date, const std::wstring& url) {
  TDevListRecord r;
  for (size_t i = 0; i < kDevListFieldCount; ++i) {
    std::wstring name = kDevListFields[i];
    if (name == L"DeviceUID") r[i] = uid;
    if (name == L"nDriverDate") r[i] = date;
    if (name == L"URL") r[i] = url;
    if (name == L"DevName") r[i] = L"saved name";
  }
  return r;
}

TEST(SavedDrvListTest, OffersOfTheSavedFileReachTheCurrentDevices) {
  test::TTempDir dir;
  const std::wstring file = dir.File(L"devlist.xml");
  SaveDevListFile({Saved(L"PCI\\VEN_10DE&DEV_1C82\\4&1", L"2021-01-14", L"http://h/nv.zip"),
                   Saved(L"USB\\VID_1\\5&2", L"", L"http://h/none.zip")},
                  file);
  std::vector<TDrvRec> recs = LoadSavedDrvRecs(file);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].DevName, L"saved name");

  // TDrvList and TGUIDList are indexed from 1, so list[1] is device a and classes[1] is the
  // display class.
  TDrvList list;
  TGUIDList classes;
  TGUIDRec display;
  display.ClassGUID = L"{4D36E968-E325-11CE-BFC1-08002BE10318}";
  classes.Add(display);
  TDrvRec a, b;
  a.DeviceUID = L"PCI\\VEN_10DE&DEV_1C82\\4&1";
  a.ClassGUID = display.ClassGUID;
  a.DevName = L"current name";
  b.DeviceUID = L"USB\\VID_1\\5&2";
  list.Add(a);
  list.Add(b);
  MergeSavedDrvList(list, classes, file);
  // The device with a saved date takes its URL and date but keeps its current name. The device
  // whose saved date is empty gets no URL, even though the file held one for it.
  EXPECT_EQ(list[1].URL, L"http://h/nv.zip");
  EXPECT_EQ(list[1].nDriverDate, L"2021-01-14");
  EXPECT_EQ(list[1].DevName, L"current name");
  EXPECT_EQ(list[2].URL, L"");
  EXPECT_TRUE(classes[1].HasNew);
}

TEST(SavedDrvListTest, MissingFileRaises) {
  test::TTempDir dir;
  TDrvList list;
  TGUIDList classes;
  EXPECT_ANY_THROW(MergeSavedDrvList(list, classes, dir.File(L"absent.xml")));
}

}  // namespace
}  // namespace zel
