#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "core/win/Error.h"
#include "core/win/LiveCount.h"
#include "devices/ClassTables.h"
#include "devices/DevEnum.h"
#include "devices/DriverKey.h"
#include "devices/SetupApi.h"
#include "tests/devices/FixtureMachine.h"

namespace zel {
namespace {

using test::RawDeviceWalk;
using test::ReadManifest;

const std::wstring kSystem = L"{4D36E97D-E325-11CE-BFC1-08002BE10318}";
const std::set<std::wstring> kExcluded = {L"{71A27CDD-812A-11D0-BEC7-08002BE2092F}",
                                          L"{8ECC055D-047F-11D1-A537-0000F8753ED1}",
                                          L"{533C5B84-EC70-11D2-9505-00C04F79DEAF}"};

class TRecordingView : public TDevListView {
 public:
  explicit TRecordingView(int stopAtPoll = -1) : FStopAt(stopAtPoll) {}
  void SetClassImageList(TImageList list) override { ImageLists.push_back(list.Get()); }
  void AddClassIcon(TIcon icon) override { Icons.push_back(icon.Get()); }
  bool StopRequested() override { return ++Polls == FStopAt; }
  std::vector<HIMAGELIST> ImageLists;
  std::vector<HICON> Icons;
  int Polls = 0;

 private:
  int FStopAt;
};

// One inventory of the fixture machine shared by the tests that only read it.
class DevEnumTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(LoadSetupApi());
    Raw = new std::vector<test::TRawDevice>(RawDeviceWalk());
    Drv = new TDrvList;
    Classes = new TGUIDList;
    View = new TRecordingView;
    BuildDevList(*Drv, *Classes, Level, *View);
  }
  static void TearDownTestSuite() {
    UnloadSetupApi();
    delete Raw;
    delete Drv;
    delete Classes;
    delete View;
  }
  static const TDrvRec* Find(const std::wstring& uid) {
    int i = FindDrvIndex(*Drv, uid);
    return i ? &(*Drv)[i] : nullptr;
  }
  static std::vector<test::TRawDevice>* Raw;
  static TDrvList* Drv;
  static TGUIDList* Classes;
  static TRecordingView* View;
  static std::wstring Level;
};
std::vector<test::TRawDevice>* DevEnumTest::Raw;
TDrvList* DevEnumTest::Drv;
TGUIDList* DevEnumTest::Classes;
TRecordingView* DevEnumTest::View;
std::wstring DevEnumTest::Level;

TEST_F(DevEnumTest, FixtureMachineIsThere) {
  auto manifest = ReadManifest();
  ASSERT_GT(manifest.size(), 250u) << "ZEL_FIXTURE_MANIFEST not read";
  ASSERT_GT(Raw->size(), manifest.size());
  // The system devices class must be met late for the ordering tests to mean anything.
  EXPECT_NE(Raw->front().ClassGuid, kSystem);
}

TEST_F(DevEnumTest, OrderIsSystemDevicesLastMetFirstThenEnumerationOrder) {
  std::vector<std::wstring> expected, system;
  std::vector<std::wstring> classOrder;
  for (const auto& d : *Raw) {
    if (kExcluded.count(d.ClassGuid)) continue;
    if (d.ClassGuid == kSystem)
      system.insert(system.begin(), d.InstanceId);
    else
      expected.push_back(d.InstanceId);
    if (std::find(classOrder.begin(), classOrder.end(), d.ClassGuid) == classOrder.end())
      classOrder.push_back(d.ClassGuid);
  }
  expected.insert(expected.begin(), system.begin(), system.end());
  classOrder.erase(std::find(classOrder.begin(), classOrder.end(), kSystem));
  classOrder.insert(classOrder.begin(), kSystem);

  std::vector<std::wstring> got, gotClasses;
  for (const TDrvRec& r : *Drv) got.push_back(r.DeviceUID);
  for (const TGUIDRec& c : *Classes) gotClasses.push_back(c.ClassGUID);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(gotClasses, classOrder);
}

TEST_F(DevEnumTest, EveryDeviceBelongsToExactlyOneClassWhoseCountMatches) {
  std::map<std::wstring, int> counted;
  for (const TDrvRec& r : *Drv) {
    int matches = 0;
    for (const TGUIDRec& c : *Classes)
      if (c.ClassGUID == r.ClassGUID && c.ClassName == r.ClassName) ++matches;
    EXPECT_EQ(matches, 1) << r.DeviceUID;
    ++counted[r.ClassGUID];
    EXPECT_EQ(r.DrvInstRankHex, L"FFFFFFFF");
    EXPECT_EQ(r.DrvInstRankInt, L"4294967295");
    EXPECT_TRUE(r.nDriverDate.empty() && r.URL.empty() && r.RemShowOrder.empty());
  }
  for (const TGUIDRec& c : *Classes) {
    EXPECT_EQ(c.DrvCount, counted[c.ClassGUID]) << c.ClassGUID;
    EXPECT_FALSE(c.HasNew);
    EXPECT_EQ(c.dwFlags, 0u);
    EXPECT_EQ(kExcluded.count(c.ClassGUID), 0u) << "excluded class listed: " << c.ClassGUID;
  }
  // Wine's class image list and class icons are stubs: every class still gets one icon slot.
  EXPECT_EQ(View->Icons.size(), static_cast<size_t>(Classes->Count()));
  EXPECT_TRUE(View->ImageLists.empty());
  EXPECT_EQ(Classes->Count(), 25);  // the fixture's listed classes and the class-less key
}

TEST_F(DevEnumTest, FixtureDevicesCarryTheirClassAndIds) {
  int listed = 0;
  for (const auto& m : ReadManifest()) {
    const TDrvRec* r = Find(m.InstanceId);
    if (kExcluded.count(m.ClassGuid)) {
      EXPECT_EQ(r, nullptr) << "excluded device listed: " << m.InstanceId;
      continue;
    }
    ASSERT_NE(r, nullptr) << m.InstanceId;
    ++listed;
    EXPECT_EQ(r->ClassGUID, m.ClassGuid) << m.InstanceId;
    EXPECT_EQ(r->HardwareID, m.HardwareIds) << m.InstanceId;
  }
  EXPECT_EQ(listed, 309 - 10 - 5 - 2);
}

TEST_F(DevEnumTest, NamesDriverValuesAndTheirLimits) {
  const std::wstring v250 = L"10.0." + std::wstring(245, L'1');
  struct {
    const wchar_t* uid;
    std::wstring TDrvRec::*field;
    std::wstring expected;
  } cases[] = {
      // no friendly name, no description
      {L"USB\\VID_1A86&PID_7523\\5&2C3D4E5F&0&9", &TDrvRec::DevName,
       L"Unknown Device with Missing Driver"},
      // description over 250 characters, no friendly name
      {L"USB\\VID_0BDA&PID_8153\\5&2C3D4E5F&0&11", &TDrvRec::DevName, L"Vendor Extended Diag..."},
      {L"SCSI\\DISK&VEN_NVME&PROD_SAMSUNG_SSD_970\\5&2B8F4E1&0&000000", &TDrvRec::DevName,
       L"Samsung SSD 970 EVO Plus 500GB"},
      {L"ACPI\\PNP0303\\4&2F2EA77D&0", &TDrvRec::DevName, L"Standard PS/2 Keyboard"},
      // Display devices keep their driver data while the bench's one wineserver runs.
      {L"ROOT\\NVDISPLAY\\0000", &TDrvRec::ClassName, L"Display adapters"},
      {L"ROOT\\NVDISPLAY\\0000", &TDrvRec::DriverVersion, L"27.21.14.6109"},
      // 250 characters stay whole, 251 are cut
      {L"USB\\VID_2341&PID_0043\\5&2C3D4E5F&0&12", &TDrvRec::DriverVersion, v250},
      {L"USB\\VID_2341&PID_0042\\5&2C3D4E5F&0&13", &TDrvRec::DriverVersion,
       L"10.0.111111111111111..."},
      {L"USB\\VID_2341&PID_0042\\5&2C3D4E5F&0&13", &TDrvRec::DriverDate,
       L"10.0.111111111111111..."},
      {L"USB\\VID_2341&PID_0042\\5&2C3D4E5F&0&13", &TDrvRec::FriendlyDriverDate, L"unknown"},
      {L"USB\\VID_2341&PID_0042\\5&2C3D4E5F&0&13", &TDrvRec::ProviderName,
       L"10.0.111111111111111..."},
      // the install section joins InfSection and InfSectionExt
      {L"HDAUDIO\\FUNC_01&VEN_10EC&DEV_0887&SUBSYS_1458A182&REV_1003\\4&1A2B3C4D&0&0001",
       &TDrvRec::LocInfSection, L"IntcAzAudModel.NTamd64"},
      {L"HDAUDIO\\FUNC_01&VEN_10EC&DEV_0887&SUBSYS_1458A182&REV_1003\\4&1A2B3C4D&0&0001",
       &TDrvRec::ProviderName, L"Realtek Semiconductor Corp."},
      {L"HDAUDIO\\FUNC_01&VEN_10EC&DEV_0887&SUBSYS_1458A182&REV_1003\\4&1A2B3C4D&0&0001",
       &TDrvRec::DriverDate, L"3-20-2020"},
      {L"HDAUDIO\\FUNC_01&VEN_10EC&DEV_0887&SUBSYS_1458A182&REV_1003\\4&1A2B3C4D&0&0001",
       &TDrvRec::LocInfPath, L"oem14.inf"},
      {L"HDAUDIO\\FUNC_01&VEN_10EC&DEV_0887&SUBSYS_1458A182&REV_1003\\4&1A2B3C4D&0&0001",
       &TDrvRec::DeviceClassName, L"{4D36E96C-E325-11CE-BFC1-08002BE10318}\\0010"},
      {L"HDAUDIO\\FUNC_01&VEN_10EC&DEV_0887&SUBSYS_1458A182&REV_1003\\4&1A2B3C4D&0&0001",
       &TDrvRec::CompatibleIDS,
       L"HDAUDIO\\FUNC_01&VEN_10EC&DEV_0887&REV_1003, HDAUDIO\\FUNC_01&VEN_10EC&DEV_0887, "
       L"HDAUDIO\\FUNC_01&VEN_10EC, HDAUDIO\\FUNC_01"},
      // a driver key without InfPath gives no driver fields at all
      {L"USB\\VID_0403&PID_6001\\A50285BI", &TDrvRec::DriverDate, L""},
      {L"USB\\VID_0403&PID_6001\\A50285BI", &TDrvRec::LocInfSection, L""},
      {L"USB\\VID_0403&PID_6001\\A50285BI", &TDrvRec::ProviderName, L""},
      // a driver name whose key is missing
      {L"USB\\VID_067B&PID_2303\\5&2C3D4E5F&0&15", &TDrvRec::DriverVersion, L""},
      // values that are not text read as empty; the rest of the key still counts
      {L"USB\\VID_0E8D&PID_2008\\5&2C3D4E5F&0&16", &TDrvRec::DriverVersion, L""},
      {L"USB\\VID_0E8D&PID_2008\\5&2C3D4E5F&0&16", &TDrvRec::ProviderName, L""},
      {L"USB\\VID_0E8D&PID_2008\\5&2C3D4E5F&0&16", &TDrvRec::LocInfPath, L"oem60.inf"},
      {L"USB\\VID_0E8D&PID_2008\\5&2C3D4E5F&0&16", &TDrvRec::DriverDate, L"4-4-2014"},
  };
  for (const auto& c : cases) {
    const TDrvRec* r = Find(c.uid);
    ASSERT_NE(r, nullptr) << c.uid;
    EXPECT_EQ(r->*c.field, c.expected) << c.uid;
  }
  const TDrvRec* audio =
      Find(L"HDAUDIO\\FUNC_01&VEN_10EC&DEV_0887&SUBSYS_1458A182&REV_1003\\4&1A2B3C4D&0&0001");
  ASSERT_NE(audio, nullptr);
  EXPECT_NE(audio->FriendlyDriverDate.find(L"2020"), std::wstring::npos)
      << audio->FriendlyDriverDate;
}

TEST_F(DevEnumTest, ClassLessDeviceIsListedUnderTheZeroKeyWithTheOtherDevicesName) {
  const TDrvRec* r = Find(L"ROOT\\UNKNOWN\\0000");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->ClassGUID, L"{00000000-0000-0000-0000-000000000000}");
  EXPECT_EQ(r->ClassName, L"Other devices");
  int k = FindGUIDIndex(kNoClassGUID, *Classes);
  ASSERT_GT(k, 0);
  EXPECT_EQ((*Classes)[k].ClassName, L"Other devices");
  EXPECT_EQ((*Classes)[FindGUIDIndex(kSystem, *Classes)].ClassName, L"System devices");
}

TEST(DevEnumStopTest, StopRequestKeepsTheDevicesMetSoFar) {
  ASSERT_TRUE(LoadSetupApi());
  auto raw = RawDeviceWalk();
  TDrvList drv;
  TGUIDList classes;
  std::wstring level;
  TRecordingView view(40);  // the 40th device is never read
  BuildDevList(drv, classes, level, view);
  int expected = 0;
  for (size_t i = 0; i < 39; ++i) expected += kExcluded.count(raw[i].ClassGuid) ? 0 : 1;
  EXPECT_EQ(drv.Count(), expected);
  EXPECT_EQ(level, L"6");
  // A second pass over the same lists starts from empty lists.
  TRecordingView all;
  BuildDevList(drv, classes, level, all);
  EXPECT_GT(drv.Count(), expected);
  UnloadSetupApi();
}

TEST(DevEnumStopTest, UnboundSetupApiFailsAtLevelTwoWithoutTouchingTheLists) {
  ASSERT_EQ(SetupApiRefCount(), 0);
  TDrvList drv;
  TGUIDList classes;
  TDrvRec stale;
  drv.Add(stale);
  std::wstring level;
  TRecordingView view;
  try {
    BuildDevList(drv, classes, level, view);
    FAIL() << "no error";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.Code(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  }
  EXPECT_EQ(level, L"2");
  EXPECT_EQ(drv.Count(), 0);
  EXPECT_EQ(view.Polls, 0);
}

// Class pictures made on the spot (Wine's class-icon calls give none): real icons and image
// lists, each counted by its owner.
class TMadeClassIcons : public TClassIconSource {
 public:
  TImageList OpenImageList() override {
    return TImageList(ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 4));
  }
  int ImageIndex(const TImageList& list, const GUID&) override { return list ? 0 : -1; }
  TIcon LoadIcon(const GUID&) override {
    BYTE andBits[32 * 4], xorBits[32 * 4];
    std::fill(std::begin(andBits), std::end(andBits), BYTE(0xFF));
    std::fill(std::begin(xorBits), std::end(xorBits), BYTE(0x00));
    return TIcon(CreateIcon(GetModuleHandleW(nullptr), 32, 32, 1, 1, andBits, xorBits));
  }
};

// Keeps the pictures of the last inventory only, as the main window does. SkipOneRelease
// forgets one icon of every inventory instead of releasing it.
class TKeepingView : public TDevListView {
 public:
  void NewInventory() {
    if (SkipOneRelease && !Icons.empty()) Forgotten.push_back(std::move(Icons.back()));
    Icons.clear();
    List = TImageList();
  }
  void SetClassImageList(TImageList list) override { List = std::move(list); }
  void AddClassIcon(TIcon icon) override { Icons.push_back(std::move(icon)); }
  bool StopRequested() override { return false; }

  bool SkipOneRelease = false;
  std::vector<TIcon> Icons;
  std::vector<TIcon> Forgotten;
  TImageList List;
};

std::vector<LONG> LiveCounts() {
  std::vector<LONG> counts;
  for (TLiveKind kind : {TLiveKind::Icon, TLiveKind::ImageList, TLiveKind::DevInfoSet,
                         TLiveKind::RegKey, TLiveKind::Module})
    counts.push_back(LiveCount(kind));
  return counts;
}

// Runs inventories one after another into the view; the live counts after the first and the
// last.
struct TCountsSeen {
  std::vector<LONG> First;
  std::vector<LONG> Last;
};
TCountsSeen RunInventories(TKeepingView& view, TGUIDList& classes, int passes) {
  TMadeClassIcons source;
  TDrvList drv;
  std::wstring level;
  TCountsSeen seen;
  for (int pass = 0; pass < passes; ++pass) {
    view.NewInventory();
    BuildDevList(drv, classes, level, view, &source);
    if (pass == 0) seen.First = LiveCounts();
  }
  seen.Last = LiveCounts();
  return seen;
}

TEST(DevEnumPicturesTest, TwentyInventoriesHoldWhatTheFirstHeld) {
  ASSERT_TRUE(LoadSetupApi());
  const std::vector<LONG> before = LiveCounts();
  {
    TKeepingView view;
    TGUIDList classes;
    TCountsSeen seen = RunInventories(view, classes, 20);
    ASSERT_GT(classes.Count(), 1);
    // The view holds one icon per class and one list, nothing else is left.
    ASSERT_EQ(view.Icons.size(), static_cast<size_t>(classes.Count()));
    EXPECT_EQ(seen.First[0] - before[0], classes.Count());
    EXPECT_EQ(seen.First[1] - before[1], 1);
    EXPECT_EQ(seen.Last, seen.First);
    std::set<void*> held;
    for (const TIcon& icon : view.Icons) held.insert(icon.Get());
    for (int k = 1; k <= classes.Count(); ++k) EXPECT_EQ(held.count(classes[k].IconHandle), 1u);
    EXPECT_EQ(classes[1].ClassIm, 0);
    EXPECT_TRUE(view.List);
  }
  EXPECT_EQ(LiveCounts(), before);
  UnloadSetupApi();
}

TEST(DevEnumPicturesTest, OneSkippedReleaseEachInventoryShowsInTheCounts) {
  // The counts can see a leak: a view that forgets one icon per inventory grows by one each.
  ASSERT_TRUE(LoadSetupApi());
  TKeepingView view;
  view.SkipOneRelease = true;
  TGUIDList classes;
  TCountsSeen seen = RunInventories(view, classes, 3);
  EXPECT_EQ(seen.Last[0] - seen.First[0], 2);
  EXPECT_EQ(seen.Last[1], seen.First[1]);
  UnloadSetupApi();
}

// The driver key's values are read with one query into a buffer of 511 characters; longer ones
// are read again at their size, and keep the rules of the short ones (expandable text as
// stored, other types empty).
TEST(DriverKeyTest, ValuesBeyondTheFirstBufferReadWholeWithTheSameTypeRules) {
  const std::wstring driver = L"{5A6E0C11-27F2-4C4B-9C1E-0F7A55D1E001}\\0000";
  const std::wstring path = L"SYSTEM\\CurrentControlSet\\Control\\Class\\" + driver;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  auto put = [&](const wchar_t* name, DWORD type, const std::wstring& text) {
    RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  };
  const std::wstring at511(511, L'a'), at512(512, L'b'), longPath = L"%SystemRoot%\\" + std::wstring(700, L'c');
  put(L"InfPath", REG_EXPAND_SZ, longPath);
  put(L"DriverDate", REG_SZ, at511);
  put(L"ProviderName", REG_SZ, at512);
  put(L"DriverVersion", REG_MULTI_SZ, at512);  // not text, however long
  DWORD number = 7;
  RegSetValueExW(key, L"InfSection", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  RegCloseKey(key);

  const TDriverKeyValues v = ReadDriverKey(driver);
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
  EXPECT_TRUE(v.HasInfPath);
  EXPECT_EQ(v.InfPath, longPath);
  EXPECT_EQ(v.DriverDate, at511);
  EXPECT_EQ(v.ProviderName, at512);
  EXPECT_EQ(v.DriverVersion, L"");
  EXPECT_EQ(v.InfSection, L"");
  EXPECT_EQ(v.InfSectionExt, L"");
}

}  // namespace
}  // namespace zel
