// Which device folders a restore installs, from where, for which hardware id, and how an
// installer's failure comes back. The installs themselves go through a fake: Wine's install
// call succeeds whatever it is given, so failures are shown here.
#include <gtest/gtest.h>

#include "install/backup/Restore.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

class TFakeInstaller : public TRestoreInstaller {
 public:
  void Install(TRestoreItem& item) override {
    Calls.push_back(item.HardwareID + L" | " + item.InfPath);
    item.Code = item.HardwareID == L"PCI\\FAIL" ? 2 : 0;
    item.Text = item.Code == 0 ? L"SUCCESS (0)" : L"ERROR_FILE_NOT_FOUND (2)";
  }
  std::vector<std::wstring> Calls;
};

TDrvRec Present(const std::wstring& uid, const std::wstring& ids) {
  TDrvRec r;
  r.DeviceUID = uid;
  r.HardwareID = ids;
  return r;
}

TEST(RestorePlan, InstallsEachRecordedPackageForItsOwnDeviceOnly) {
  test::TTempDir dir;
  auto put = [&](const std::wstring& rel, const std::string& bytes) {
    std::wstring path = dir.Path() + L"\\" + rel;
    for (size_t p = path.find(L'\\', 3); p != std::wstring::npos; p = path.find(L'\\', p + 1))
      CreateDirectoryW(path.substr(0, p).c_str(), nullptr);
    test::WriteFileBytes(path, bytes);
  };
  // A: the store package is preferred over the flat INF. Two devices share the folder; the
  // second one is gone.
  put(L"A\\oem1.inf", "flat");
  put(L"A\\Package oem1\\a.inf", "package");
  put(L"A\\BackupRecord.ini",
      "[Device1]\r\nDeviceUID=PCI\\A\\1\r\nHardwareID=PCI\\A&REV_1, PCI\\A\r\nInfName=oem1.inf\r\n"
      "Package=Package oem1\r\nPackageInf=a.inf\r\n"
      "[Device2]\r\nDeviceUID=PCI\\GONE\\1\r\nHardwareID=PCI\\GONE\r\nInfName=oem1.inf\r\n");
  // B: the package's INF is missing, so the flat copy is used; the instance moved.
  put(L"B\\oem2.inf", "flat");
  put(L"B\\BackupRecord.ini",
      "[Device1]\r\nDeviceUID=PCI\\B\\OLD\r\nHardwareID=PCI\\B\r\nInfName=oem2.inf\r\n"
      "Package=Package oem2\r\nPackageInf=b.inf\r\n");
  // C: the INF is gone from the folder; D: a record whose names try to leave the folder.
  put(L"C\\BackupRecord.ini", "[Device1]\r\nDeviceUID=PCI\\C\\1\r\nHardwareID=PCI\\C\r\nInfName=oem3.inf\r\n");
  put(L"D\\BackupRecord.ini",
      "[Device1]\r\nDeviceUID=PCI\\C\\1\r\nHardwareID=PCI\\C\r\nInfName=..\\A\\oem1.inf\r\nPackage=..\r\n"
      "PackageInf=A\\oem1.inf\r\n");
  // E: an older backup's folder; F: its install fails.
  put(L"E\\oem4.inf", "flat");
  put(L"F\\oem5.inf", "flat");
  put(L"F\\BackupRecord.ini", "[Device1]\r\nHardwareID=PCI\\FAIL\r\nInfName=oem5.inf\r\n");

  TDrvList present;
  present.Add(Present(L"PCI\\OTHER\\1", L"PCI\\A2, PCI\\ANY"));  // named by no record
  present.Add(Present(L"PCI\\A\\1", L"PCI\\A&REV_1, PCI\\A"));
  present.Add(Present(L"PCI\\B\\NEW", L"PCI\\B"));
  present.Add(Present(L"PCI\\C\\1", L"PCI\\C"));
  present.Add(Present(L"PCI\\F\\1", L"PCI\\FAIL"));

  std::vector<TRestoreItem> items = PlanRestore(dir.Path(), present);
  std::vector<std::wstring> seen;
  for (const TRestoreItem& i : items)
    seen.push_back(i.Folder.substr(dir.Path().size() + 1) + L" " + std::to_wstring(i.State) +
                   L" " + i.PresentUID);
  EXPECT_EQ(seen, (std::vector<std::wstring>{
                      L"A 3 PCI\\A\\1", L"A 1 ", L"B 3 PCI\\B\\NEW", L"C 2 PCI\\C\\1",
                      L"D 2 PCI\\C\\1", L"E 0 ", L"F 3 PCI\\F\\1"}));

  TFakeInstaller installer;
  int told = 0;
  InstallPlanned(items, installer, [&](const TRestoreItem&) { ++told; });
  EXPECT_EQ(installer.Calls,
            (std::vector<std::wstring>{
                L"PCI\\A&REV_1 | " + dir.Path() + L"\\A\\Package oem1\\a.inf",
                L"PCI\\B | " + dir.Path() + L"\\B\\oem2.inf",
                L"PCI\\FAIL | " + dir.Path() + L"\\F\\oem5.inf"}));
  EXPECT_EQ(told, 3);
  EXPECT_EQ(items[0].State, TRestoreItem::Installed);
  EXPECT_EQ(items[6].State, TRestoreItem::Failed);
  EXPECT_EQ(items[1].State, TRestoreItem::NotPresent);
}

// A record is a few lines per device: a file far beyond that in its place is not one, and none
// of it is taken, not even a valid record at its start.
TEST(RestorePlan, AFolderWhoseRecordIsHugeHasNoRecord) {
  test::TTempDir dir;
  CreateDirectoryW((dir.Path() + L"\\G").c_str(), nullptr);
  test::WriteFileBytes(dir.Path() + L"\\G\\oem6.inf", "flat");
  test::WriteFileBytes(dir.Path() + L"\\G\\BackupRecord.ini",
                       "[Device1]\r\nDeviceUID=PCI\\G\\1\r\nHardwareID=PCI\\G\r\n"
                       "InfName=oem6.inf\r\n" +
                           std::string(3u << 20, ';'));
  TDrvList present;
  present.Add(Present(L"PCI\\G\\1", L"PCI\\G"));
  std::vector<TRestoreItem> items = PlanRestore(dir.Path(), present);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].State, TRestoreItem::NoRecord);
  EXPECT_EQ(items[0].PresentUID, L"");
}

}  // namespace
}  // namespace zel
