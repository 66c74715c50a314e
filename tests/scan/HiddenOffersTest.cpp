// The hidden offers in the settings key: what is kept, listed and brought back.
#include <gtest/gtest.h>
#include <windows.h>

#include "scan/HiddenOffers.h"

namespace zel {
namespace {

class HiddenOffers : public ::testing::Test {
 protected:
  // SetUp and TearDown delete the test key, so each test starts with no hidden offers and no flags
  // from an earlier run, and leaves none behind.
  void SetUp() override { RegDeleteKeyW(HKEY_CURRENT_USER, kKey); }
  void TearDown() override { RegDeleteKeyW(HKEY_CURRENT_USER, kKey); }

  // Offer fills only the fields the hidden-offer list compares and keeps. The friendly date falls
  // back to "unknown" for an empty date, so a record with an empty date still reads as carrying an
  // offer; the test of a device without any offer clears that field again.
  static TDrvRec Offer(const std::wstring& uid, const std::wstring& version,
                       const std::wstring& date, const std::wstring& name = L"Device") {
    TDrvRec rec;
    rec.DeviceUID = uid;
    rec.DevName = name;
    rec.nDriverVersion = version;
    rec.nDriverDate = date;
    rec.FriendlynDriverDate = date.empty() ? L"unknown" : date;
    return rec;
  }

  static constexpr const wchar_t* kKey = L"Software\\ZelmarineTests\\Hidden";
  // FHidden is declared after FStore, so the store it is built over already exists when it is
  // constructed.
  TSettingsStore FStore{kKey};
  THiddenOffers FHidden{FStore};
};

TEST_F(HiddenOffers, KeptPerDeviceAndListedWithWhatWasHidden) {
  const TDrvRec usb = Offer(L"USB\\VID_1&PID_2\\5&1", L"1.2.3", L"2022-03-04", L"USB net");
  // Blanks and control characters of outside texts cannot run fields into each other.
  const TDrvRec odd = Offer(L"PCI\\VEN_8086\\3&11", L"4.0\tbeta\r\n", L"", L"Name\twith tab");
  ASSERT_TRUE(FHidden.Hide(usb));
  ASSERT_TRUE(FHidden.Hide(odd));
  EXPECT_TRUE(FHidden.IsHidden(usb));
  EXPECT_TRUE(FHidden.IsHidden(odd));
  // Another store object over the same key (as another process) sees the same.
  EXPECT_TRUE(THiddenOffers(TSettingsStore(kKey)).IsHidden(usb));

  std::vector<THiddenOffer> list = FHidden.List();
  ASSERT_EQ(list.size(), 2u);
  // The test does not rely on the order of List(); it tells the two entries apart by device id.
  const THiddenOffer& a = list[0].DeviceUID == usb.DeviceUID ? list[0] : list[1];
  const THiddenOffer& b = list[0].DeviceUID == usb.DeviceUID ? list[1] : list[0];
  EXPECT_EQ(a.Version, L"1.2.3");
  EXPECT_EQ(a.Date, L"2022-03-04");
  EXPECT_EQ(a.DevName, L"USB net");
  EXPECT_EQ(b.DeviceUID, odd.DeviceUID);
  // The tab and the CR and LF each become one space: "4.0\tbeta\r\n" is kept as "4.0 beta  ",
  // ending in two spaces.
  EXPECT_EQ(b.Version, L"4.0 beta  ");
  EXPECT_EQ(b.Date, L"");
  EXPECT_EQ(b.DevName, L"Name with tab");

  // Hiding a device again replaces its earlier hidden offer.
  const TDrvRec newer = Offer(usb.DeviceUID, L"1.3", L"2023-01-01");
  ASSERT_TRUE(FHidden.Hide(newer));
  // The first offer (1.2.3 of 2022-03-04) no longer counts as hidden, and the list still holds two
  // entries, so the device's entry was replaced rather than added.
  EXPECT_FALSE(FHidden.IsHidden(usb));
  EXPECT_EQ(FHidden.List().size(), 2u);
}

TEST_F(HiddenOffers, OnlyTheSameOfferIsHidden) {
  ASSERT_TRUE(FHidden.Hide(Offer(L"DEV\\1", L"2.0", L"2020-01-01")));
  // Only an exact match of version and date hides an offer, and versions compare as text: "2" does
  // not match "2.0", and neither does "2.0.1".
  struct Case {
    TDrvRec rec;
    bool hidden;
  } cases[] = {
      {Offer(L"DEV\\1", L"2.0", L"2020-01-01"), true},
      {Offer(L"dev\\1", L"2.0", L"2020-01-01"), true},  // device ids ignore letter case
      {Offer(L"DEV\\1", L"2.0.1", L"2020-01-01"), false},
      {Offer(L"DEV\\1", L"2", L"2020-01-01"), false},
      {Offer(L"DEV\\1", L"2.0", L"2020-01-02"), false},
      {Offer(L"DEV\\1", L"2.0", L""), false},
      {Offer(L"DEV\\2", L"2.0", L"2020-01-01"), false},
      {TDrvRec{}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rec.DeviceUID + L" " + c.rec.nDriverVersion + L" " + c.rec.nDriverDate);
    EXPECT_EQ(FHidden.IsHidden(c.rec), c.hidden);
  }
  // A device without an offer or without an id has nothing to hide.
  TDrvRec none = Offer(L"DEV\\3", L"", L"");
  none.FriendlynDriverDate.clear();
  EXPECT_FALSE(FHidden.Hide(none));
  EXPECT_FALSE(FHidden.Hide(Offer(L"", L"1.0", L"2020-01-01")));
  // Neither refused Hide added an entry; only the first offer is stored.
  EXPECT_EQ(FHidden.List().size(), 1u);
}

TEST_F(HiddenOffers, UnhideOneOrAllLeavesOtherMarkersAlone) {
  // These flags sit in the same key as the hidden offers and must come through UnhideAll
  // untouched.
  FStore.WriteFlag(L"dage", 30);
  FStore.WriteFlagStr(L"firstrun", L"2020-01-01 10:00:00 GMT");
  for (const wchar_t* uid : {L"A\\1", L"B\\2", L"C\\3"})
    ASSERT_TRUE(FHidden.Hide(Offer(uid, L"1.0", L"2020-01-01")));

  // Unhide finds the device id regardless of letter case and returns whether it removed an entry,
  // so the second call and the call for an unknown id both return false.
  EXPECT_TRUE(FHidden.Unhide(L"b\\2"));
  EXPECT_FALSE(FHidden.Unhide(L"B\\2"));  // already offered again
  EXPECT_FALSE(FHidden.Unhide(L"Z\\9"));
  EXPECT_FALSE(FHidden.IsHidden(Offer(L"B\\2", L"1.0", L"2020-01-01")));
  EXPECT_EQ(FHidden.List().size(), 2u);

  // UnhideAll returns how many entries it removed: two were left after B was brought back, and
  // none remain for the second call.
  EXPECT_EQ(FHidden.UnhideAll(), 2);
  EXPECT_TRUE(FHidden.List().empty());
  EXPECT_EQ(FHidden.UnhideAll(), 0);
  EXPECT_EQ(FStore.ReadFlag(L"dage"), 30);
  EXPECT_EQ(FStore.ReadFlagStr(L"firstrun"), L"2020-01-01 10:00:00 GMT");
}

}  // namespace
}  // namespace zel
