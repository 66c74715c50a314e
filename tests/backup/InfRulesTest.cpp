// INF reading and the backup's rules: pure code, run under Wine and natively with the
// sanitizers.
#include <gtest/gtest.h>

#include "install/backup/formats/BackupRecord.h"
#include "install/backup/formats/BackupRules.h"
#include "install/backup/formats/InfText.h"

namespace zel {
namespace {

TEST(InfText, ReadsSectionsAsTheSystemReaderDoes) {
  TInfText inf(
      L"stray=before any section\r\n"
      L"[Version]\r\n"
      L"; a whole-line comment\r\n"
      L"Signature = \"$Windows NT$\"\r\n"
      L"DriverVer=06/21/2006,10.0.1 ; with a remark\r\n"
      L"[sourcedisksfiles]\n"
      L"a.sys = 1,,\n"
      L"\"b c.dll\"=1\n"
      L"bare.bin ; no value\n"
      L"[ SourceDisksFiles ] ; repeated: merged\r"
      L"long = one \\\r\n"
      L"  two\r\n");
  EXPECT_EQ(inf.Value(L"VERSION", L"signature"), L"$Windows NT$");
  // Values keep their inline remark, as the profile functions give them.
  EXPECT_EQ(inf.Value(L"Version", L"DriverVer"), L"06/21/2006,10.0.1 ; with a remark");
  EXPECT_EQ(inf.Keys(L"SourceDisksFiles"),
            (std::vector<std::wstring>{L"a.sys", L"b c.dll", L"bare.bin", L"long"}));
  EXPECT_EQ(inf.Value(L"SourceDisksFiles", L"long"), L"one   two");
  EXPECT_EQ(inf.Value(L"Nowhere", L"x", L"def"), L"def");
  EXPECT_TRUE(inf.Keys(L"Nowhere").empty());
  EXPECT_EQ(inf.Sections().size(), 2u);
}

TEST(InfText, DecodesTheEncodingsInfFilesUse) {
  const std::string utf16("\xFF\xFE[\0x\0]\0\r\0\n\0k\0=\0\xE9\0", 18);
  EXPECT_EQ(TInfText(InfBytesToText(utf16)).Value(L"x", L"k"), L"\u00E9");
  EXPECT_EQ(TInfText(InfBytesToText("\xEF\xBB\xBF[x]\nk=\xC3\xA9")).Value(L"x", L"k"), L"\u00E9");
  EXPECT_EQ(InfBytesToText("k=\xE9"), L"k=\u00E9");
  // Broken input decodes to something instead of failing.
  EXPECT_EQ(InfBytesToText("\xEF\xBB\xBF\xC3"), L"\uFFFD");
  EXPECT_EQ(InfBytesToText(std::string("\xFF\xFE\x41", 3)), L"");
}

TDirIdEnv TestDirs() {
  TDirIdEnv e;
  e.WinDir = L"C:\\W\\";
  e.SysDir = L"C:\\W\\S32\\";
  e.SystemDrive = L"C:";
  e.SpoolArch = L"x64";
  e.PrinterDriverDir = L"C:\\W\\S32\\spool\\DRIVERS\\x64";
  e.PrintProcessorDir = L"C:\\W\\S32\\spool\\prtprocs\\x64";
  e.ShellFolders[16422] = L"C:\\Programs\\";
  return e;
}

TEST(BackupRules, DirectoryIdsAndDestinationValues) {
  const TDirIdEnv e = TestDirs();
  struct Case {
    const wchar_t* value;
    const wchar_t* folder;
  } cases[] = {
      {L"10", L"C:\\W\\"},
      {L"11", L"C:\\W\\S32\\"},
      {L"12", L"C:\\W\\S32\\drivers\\"},
      {L"11,drivers", L"C:\\W\\S32\\drivers"},
      {L"10, system32", L"C:\\W\\system32"},
      {L"10 ,  system32", L"C:\\W\\system32"},
      {L"0011,x", L"C:\\W\\S32\\x"},
      {L"24", L"C:\\"},
      {L"52", L"C:\\W\\S32\\spool\\drivers\\x64\\"},
      {L"66000", L"C:\\W\\S32\\spool\\DRIVERS\\x64"},
      {L"66000,3", L"C:\\W\\S32\\spool\\DRIVERS\\x64\\3"},
      {L"16422,Maker", L"C:\\Programs\\Maker"},
      // Not a number before the comma: the default folder.
      {L"%ProgramFiles%,x", L"DEFAULT"},
      // Unknown ids and bare words are "not found", never a relative folder.
      {L"13", L""},
      {L"13,sub", L""},
      {L"16410", L""},
      {L"99999999999999999999", L""},
      {L"drivers", L""},
      {L"", L""},
      // A sub-path that climbs out of its folder names no folder at all.
      {L"11,..\\..\\Users\\me", L""},
      {L"12,a/../..", L""},
      {L"10, ..", L""},
      {L"11,x\\..\\y", L""},
      {L"11,..x", L"C:\\W\\S32\\..x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResolveDestDir(c.value, L"DEFAULT", e), c.folder) << c.value;
  EXPECT_EQ(ResolveDestDir(StripInfComment(L"12 ; the drivers folder"), L"", e),
            L"C:\\W\\S32\\drivers\\");
  EXPECT_EQ(StripInfComment(L"  plain  "), L"plain");
  EXPECT_EQ(StripInfComment(L";all comment"), L"");
}

TEST(BackupRules, DeviceFolderIsOneSafeComponent) {
  struct Case {
    const wchar_t* name;
    const wchar_t* folder;
  } cases[] = {
      {L"USB\\Root Hub: 2", L"USB_Root Hub_ 2"},
      {L"a\"*/:<>?[\\]|b", L"a___________b"},
      {L"  padded  ", L"padded"},
      {L"tab\there\x01", L"tab_here_"},
      {L"..", L"Unnamed device"},
      {L"", L"Unnamed device"},
      {L"  ", L"Unnamed device"},
      {L"name...", L"name"},
      {L"CON", L"_CON"},
      {L"com1.port", L"_com1.port"},
      {L"LPT9", L"_LPT9"},
      {L"COM10", L"COM10"},
      {L"Console", L"Console"},
  };
  for (const Case& c : cases) EXPECT_EQ(BackupFolderName(c.name), c.folder);

  for (const wchar_t* bad : {L"..\\x.sys", L"a/b", L"C:x", L"..", L"", L"a\nb"})
    EXPECT_FALSE(IsPlainFileName(bad)) << bad;
  for (const wchar_t* good : {L"a.sys", L"x..y.dll", L"with blank.bin"})
    EXPECT_TRUE(IsPlainFileName(good)) << good;
}

TEST(BackupRules, FileListsAndCatalogOfThePlatform) {
  TInfText inf(
      L"[Version]\nCatalogFile=plain.cat\nCatalogFile.NTamd64=\"x64.cat\" ; remark\n"
      L"[SourceDisksFiles]\na.sys=1\nShared.dll=1\n"
      L"[SourceDisksFiles.amd64]\nb64.sys=1\nshared.DLL=1\n"
      L"[SourceDisksFiles.x86]\nb32.sys=1\n");
  EXPECT_EQ(SourceDiskFileNames(inf, L"amd64"),
            (std::vector<std::wstring>{L"a.sys", L"Shared.dll", L"b64.sys"}));
  EXPECT_EQ(SourceDiskFileNames(inf, L"x86"),
            (std::vector<std::wstring>{L"a.sys", L"Shared.dll", L"b32.sys"}));
  EXPECT_EQ(InfCatalogFile(inf, L"amd64"), L"x64.cat");
  EXPECT_EQ(InfCatalogFile(inf, L"x86"), L"plain.cat");
  EXPECT_EQ(InfCatalogFile(TInfText(L"[Version]\nCatalogFile=..\\evil.cat\n"), L"x86"), L"");
  EXPECT_EQ(InfPlatformOf(9), L"amd64");
  EXPECT_EQ(InfPlatformOf(0), L"x86");
}

TEST(BackupRecord, SurvivesARoundTripAndFindsItsDevice) {
  TBackupRecord a;
  a.DeviceUID = L"PCI\\VEN_1&DEV_2\\3&ABC";
  a.DevName = L" \"odd\" name ; with\r\nbreak ";
  a.HardwareID = L"PCI\\VEN_1&DEV_2&REV_01, PCI\\VEN_1&DEV_2";
  a.InfName = L"oem9.inf";
  a.Package = L"Package oem9";
  TBackupRecord b;
  b.HardwareID = L"USB\\VID_1";
  std::vector<TBackupRecord> back = ParseBackupRecord(BackupRecordText({a, b}));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].DeviceUID, a.DeviceUID);
  EXPECT_EQ(back[0].DevName, L" \"odd\" name ; with  break ");
  EXPECT_EQ(back[0].HardwareID, a.HardwareID);
  EXPECT_EQ(back[0].Package, a.Package);
  EXPECT_EQ(back[1].HardwareID, b.HardwareID);
  EXPECT_TRUE(ParseBackupRecord(L"[Device1]\nInfName=x.inf\n").empty());

  std::vector<TPresentDevice> present = {
      {L"PCI\\VEN_1&DEV_9\\1", {L"PCI\\VEN_1&DEV_9"}},  // named by the INF only
      {L"PCI\\VEN_1&DEV_2\\MOVED", {L"pci\\ven_1&dev_2"}},
      {L"pci\\ven_1&dev_2\\3&abc", {L"PCI\\VEN_1&DEV_2&REV_01", L"PCI\\VEN_1&DEV_2"}},
  };
  TRestoreMatch m = MatchRecordedDevice(a, present);
  EXPECT_EQ(m.Device, 2);
  EXPECT_TRUE(m.ByUID);
  EXPECT_EQ(m.HardwareID, L"PCI\\VEN_1&DEV_2&REV_01");
  // The instance is gone: found by the recorded id, which is the one installed for.
  present.pop_back();
  m = MatchRecordedDevice(a, present);
  EXPECT_EQ(m.Device, 1);
  EXPECT_FALSE(m.ByUID);
  EXPECT_EQ(m.HardwareID, L"PCI\\VEN_1&DEV_2");
  present.pop_back();
  EXPECT_EQ(MatchRecordedDevice(a, present).Device, -1);
}

TEST(BackupRecord, DriverDatesOfBothForms) {
  struct Case {
    const wchar_t* driverVer;
    const wchar_t* date;
  } cases[] = {
      {L"08/12/2020,10.45.928.2020", L"2020-08-12"}, {L"8-2-2020,1.0", L"2020-08-02"},
      {L" 1/2/2021 ", L"2021-01-02"},                {L"", L""},
      {L"2020/08/12,1.0", L""},                      {L"aa/bb/cccc", L""},
      {L"1/2/20", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(DriverVerDate(c.driverVer), c.date) << c.driverVer;
}

}  // namespace
}  // namespace zel
