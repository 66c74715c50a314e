/*
 * Tests the driver record list and its helpers. Positions count from one, lookups return a
 * position or 0 when nothing matches, and OrderKey turns order text into a sort key. Stable
 * largest-first sorts by show and install order are checked, and kDrvRecFieldNames is checked
 * against DrvRecField. The last test checks how MergeSavedDrvList copies offer fields from saved
 * records into a live list and flags their classes. Every lookup tested compares text exactly,
 * letter case included.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "devices/DrvRec.h"

namespace zel {
namespace {

// Builds a record with only an id and a class; the class defaults to "{C}" when a test does not
// care about it.
TDrvRec Dev(const std::wstring& uid, const std::wstring& cls = L"{C}") {
  TDrvRec r;
  r.DeviceUID = uid;
  r.ClassGUID = cls;
  return r;
}

// InsertFirst puts the record at position 1 and moves the earlier ones up by one.
TEST(DrvListTest, PositionsCountFromOneAndInsertFirstShifts) {
  TDrvList list;
  EXPECT_EQ(list.Count(), 0);
  list.Add(Dev(L"a"));
  list.Add(Dev(L"b"));
  list.InsertFirst(Dev(L"s"));
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[1].DeviceUID, L"s");
  EXPECT_EQ(list[2].DeviceUID, L"a");
  EXPECT_EQ(list[3].DeviceUID, L"b");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.begin(), list.end());
}

// An empty query returns 0 even though position 1 holds a record with an empty id. With
// duplicates, the first position wins.
TEST(DrvListTest, FindDrvIndexIsExactAndIgnoresEmptyIds) {
  TDrvList list;
  list.Add(Dev(L""));
  list.Add(Dev(L"PCI\\VEN_8086&DEV_A290\\3&1"));
  list.Add(Dev(L"USB\\ROOT_HUB30\\4&2"));
  list.Add(Dev(L"USB\\ROOT_HUB30\\4&2"));
  EXPECT_EQ(FindDrvIndex(list, L""), 0);  // never the record with an empty id
  EXPECT_EQ(FindDrvIndex(list, L"PCI\\VEN_8086&DEV_A290\\3&1"), 2);
  EXPECT_EQ(FindDrvIndex(list, L"pci\\ven_8086&dev_a290\\3&1"), 0);
  EXPECT_EQ(FindDrvIndex(list, L"USB\\ROOT_HUB30\\4&2"), 3);  // the first of two
  EXPECT_EQ(FindDrvIndex(list, L"missing"), 0);
}

TEST(DrvListTest, FindGUIDIndexDistinguishesLetterCase) {
  TGUIDList list;
  TGUIDRec a;
  a.ClassGUID = L"{4D36E97D-E325-11CE-BFC1-08002BE10318}";
  TGUIDRec b;
  b.ClassGUID = L"{4D36E972-E325-11CE-BFC1-08002BE10318}";
  list.Add(a);
  list.Add(b);
  EXPECT_EQ(FindGUIDIndex(L"{4D36E972-E325-11CE-BFC1-08002BE10318}", list), 2);
  EXPECT_EQ(FindGUIDIndex(L"{4d36e972-e325-11ce-bfc1-08002be10318}", list), 0);
  EXPECT_EQ(FindGUIDIndex(L"", list), 0);
}

// Only a whole optionally signed decimal that fits a signed 32-bit value gives a key. Leading
// blanks, trailing letters, a lone sign and anything past 2147483647 all give 0, even though the
// key type is 64-bit.
TEST(DrvListTest, OrderKeyReadsDecimalIntegersOnly) {
  struct {
    const wchar_t* text;
    int64_t key;
  } cases[] = {{L"", 0},
               {L"x", 0},
               {L"5", 5},
               {L"-3", -3},
               {L"+7", 7},
               {L"12a", 0},
               {L" 5", 0},
               {L"-", 0},
               {L"2147483647", 2147483647},
               {L"2147483648", 0},
               {L"99999999999999999999", 0}};
  for (const auto& c : cases) EXPECT_EQ(OrderKey(c.text), c.key) << c.text;
}

std::vector<std::wstring> Uids(const TDrvList& list) {
  std::vector<std::wstring> out;
  for (const TDrvRec& r : list) out.push_back(r.DeviceUID);
  return out;
}

// Keys are a=0, b=5, c=0, d=5, e=10. Sorting largest first gives e, b, d, a, c. The tied b and d,
// and a and c, keep their input order, and e moves from last position to the front.
TEST(DrvListTest, SortsAreStableLargestFirstAndIncludeTheLastRecord) {
  // show orders: empty, 5, x, 5, 10 at positions 1..5
  const wchar_t* orders[] = {L"", L"5", L"x", L"5", L"10"};
  TDrvList show, inst;
  for (int i = 0; i < 5; ++i) {
    TDrvRec r = Dev(std::wstring(1, wchar_t(L'a' + i)));
    r.RemShowOrder = orders[i];
    show.Add(r);
    // The record is reused, so its show order is cleared to make the install list sort on
    // RemInstOrder alone.
    r.RemShowOrder.clear();
    r.RemInstOrder = orders[i];
    inst.Add(r);
  }
  SortDrvListByShowOrder(show);
  SortDrvListByInstOrder(inst);
  std::vector<std::wstring> expected = {L"e", L"b", L"d", L"a", L"c"};
  EXPECT_EQ(Uids(show), expected);
  EXPECT_EQ(Uids(inst), expected);

  TDrvList one;
  one.Add(Dev(L"only"));
  SortDrvListByShowOrder(one);
  EXPECT_EQ(one[1].DeviceUID, L"only");
}

// Writing each name into the field it maps to, then reading three fields by member, confirms each
// name reaches its own member. Name lookup is case-sensitive, and unknown or empty names give
// nullptr.
TEST(DrvListTest, EveryFieldHasItsOwnName) {
  TDrvRec r;
  std::vector<std::wstring*> seen;
  for (const wchar_t* name : kDrvRecFieldNames) {
    std::wstring* f = DrvRecField(r, name);
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), f), 0) << name;
    seen.push_back(f);
    *f = name;
  }
  EXPECT_EQ(r.DeviceUID, L"DeviceUID");
  EXPECT_EQ(r.FriendlynDriverDate, L"FriendlynDriverDate");
  EXPECT_EQ(r.RemInstOrder, L"RemInstOrder");
  EXPECT_EQ(DrvRecField(r, L"deviceuid"), nullptr);
  EXPECT_EQ(DrvRecField(r, L""), nullptr);
}

// Saved records match list records by DeviceUID. Only saved records with an nDriverDate copy their
// offer fields, and a later dated match overwrites an earlier one. DevName is not copied, and a
// saved record with no match in the list is dropped. The class of each updated record gets HasNew.
TEST(MergeSavedTest, CopiesOffersOfDatedRecordsAndMarksTheirClass) {
  TDrvList list;
  TGUIDList classes;
  TGUIDRec c1, c2;
  c1.ClassGUID = L"{C1}";
  c2.ClassGUID = L"{C2}";
  classes.Add(c1);
  classes.Add(c2);
  list.Add(Dev(L"dev1", L"{C1}"));
  list.Add(Dev(L"dev2", L"{C2}"));
  list[2].URL = L"kept";

  std::vector<TDrvRec> saved;
  TDrvRec undated = Dev(L"dev2");
  undated.URL = L"http://x/a.zip";  // offer fields without a date: nothing is copied
  undated.RemIDDrv = L"9";
  saved.push_back(undated);
  TDrvRec first = Dev(L"dev1");
  first.nDriverDate = L"2020-01-01";
  first.URL = L"http://x/old.zip";
  saved.push_back(first);
  TDrvRec later = Dev(L"dev1");
  later.nDriverDate = L"2021-02-03";
  later.nProviderName = L"Acme";
  later.nDriverVersion = L"2.0";
  later.FriendlynDriverDate = L"2/3/2021";
  later.RemIDDrv = L"77";
  later.RemHWID = L"PCI\\VEN_1";
  later.RemShowOrder = L"3";
  later.RemInstOrder = L"4";
  later.LocInfPath = L"oem1.inf";
  later.LocInfSection = L"Inst.NT";
  later.URL = L"http://x/new.zip";
  later.RemInfPath = L"net\\a.inf";
  later.RemInfSection = L"Sec";
  later.RemFnHash = L"ABCD";
  later.RemFnSize = L"123";
  later.RemDrvRank = L"FF";
  later.DevName = L"not copied";
  saved.push_back(later);
  // An immediately invoked lambda adds a dated record whose id is not in the list, so it must
  // change nothing.
  saved.push_back([] {
    TDrvRec gone = Dev(L"gone");
    gone.nDriverDate = L"2022-01-01";
    return gone;
  }());

  std::wstring asked;
  // The callback stands in for reading the file and records the path it was asked for.
  MergeSavedDrvList(list, classes, L"C:\\t\\devlist.xml", [&](const std::wstring& f) {
    asked = f;
    return saved;
  });
  EXPECT_EQ(asked, L"C:\\t\\devlist.xml");

  // The expected record is the later saved one with the list record's own id and class, and
  // without DevName.
  TDrvRec expected = later;
  expected.DeviceUID = L"dev1";
  expected.ClassGUID = L"{C1}";
  expected.DevName.clear();
  const TDrvRec& d = list[1];
  EXPECT_EQ(d.nDriverDate, expected.nDriverDate);
  EXPECT_EQ(d.DevName, L"");
  auto fields = [](const TDrvRec& r) {
    return std::vector<std::wstring>{
        r.nDriverDate, r.nProviderName, r.nDriverVersion, r.FriendlynDriverDate, r.RemIDDrv,
        r.RemHWID,     r.RemShowOrder,  r.RemInstOrder,   r.LocInfPath,          r.LocInfSection,
        r.URL,         r.RemInfPath,    r.RemInfSection,  r.RemFnHash,           r.RemFnSize,
        r.RemDrvRank};
  };
  EXPECT_EQ(fields(d), fields(expected));
  EXPECT_EQ(list[2].URL, L"kept");
  EXPECT_EQ(list[2].RemIDDrv, L"");
  // Position 1 of the class list is {C1}, the class of dev1, the only record updated.
  EXPECT_TRUE(classes[1].HasNew);
  EXPECT_FALSE(classes[2].HasNew);
}

}  // namespace
}  // namespace zel
