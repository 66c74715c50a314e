// zelcli backup and restore on the fixture machine. Two devices of the test's own are added
// for the run: an adapter whose driver's INF is in the prefix's INF folder, whose files are in
// the real system folder (a 32-bit program sees it only with redirection off), with a catalog
// and a driver-store package; and a second device that the same INF names but the backup did
// not come from, which a restore must leave alone. Wine's install call really binds a matching
// INF to a device, so the restore runs on these devices and never on the shared fixture's; the
// test runs alone (RUN_SERIAL) so that no other test sees them, and removes them at the end.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <cstdio>
#include <set>

#include "core/Settings.h"
#include "core/SysVars.h"
#include "install/HelperRun.h"
#include "service/RegList.h"
#include "tests/install/PlantDll.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

const wchar_t kEnum[] = L"System\\CurrentControlSet\\Enum\\ROOT\\ZELBACKUP";
const wchar_t kNetClass[] = L"{4D36E972-E325-11CE-BFC1-08002BE10318}";
const wchar_t kDriverKey[] =
    L"System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0987";
const wchar_t kNicUID[] = L"ROOT\\ZELBACKUP\\0000";
const wchar_t kOtherUID[] = L"ROOT\\ZELBACKUP\\0001";
const char kNicFolder[] = "Zel Backup Test Adapter";

const char kInf[] =
    "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=Net\r\n"
    "ClassGuid={4D36E972-E325-11CE-BFC1-08002BE10318}\r\n"
    "CatalogFile=zt_rt.cat\r\nDriverVer=08/12/2020,10.45.928.2020\r\n"
    "[Manufacturer]\r\n%Rtk%=Rtk,NTamd64,NTx86\r\n"
    "[Rtk.NTamd64]\r\n%Nic%=Nic, ROOT\\ZELBACKUP_NIC\r\n%Other%=Nic, ROOT\\ZELBACKUP_OTHER\r\n"
    "[Rtk.NTx86]\r\n%Nic%=Nic, ROOT\\ZELBACKUP_NIC\r\n%Other%=Nic, ROOT\\ZELBACKUP_OTHER\r\n"
    "[Nic]\r\n[Nic.Services]\r\nAddService=,2\r\n"
    "[DestinationDirs]\r\nDefaultDestDir=12\r\nNic.Dll=11 ; helper library\r\n"
    "[SourceDisksFiles]\r\nzt_rt640.sys=1\r\n"
    "[SourceDisksFiles.amd64]\r\nzt_rtcoin.dll=1\r\n"
    "[SourceDisksFiles.x86]\r\nzt_rtcoin.dll=1\r\n"
    "[Strings]\r\nRtk=\"Zel\"\r\nNic=\"Zel Backup Test Adapter\"\r\nOther=\"Other\"\r\n";

void SetString(HKEY key, const wchar_t* name, const std::wstring& value, DWORD type = REG_SZ) {
  RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void AddDevice(const std::wstring& instance, const std::wstring& hardwareId,
               const std::wstring& desc, const wchar_t* driver) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(kEnum) + L"\\" + instance).c_str(),
                            0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  SetString(key, L"ClassGUID", kNetClass);
  SetString(key, L"Class", L"Net");
  SetString(key, L"DeviceDesc", desc);
  SetString(key, L"Mfg", L"Zel");
  SetString(key, L"HardwareID", hardwareId + std::wstring(1, L'\0'), REG_MULTI_SZ);
  if (driver) SetString(key, L"Driver", driver);
  RegCloseKey(key);
}

std::wstring DeviceValue(const wchar_t* uid, const wchar_t* name) {
  wchar_t buf[512] = L"";
  DWORD size = sizeof buf - sizeof(wchar_t);
  std::wstring path = std::wstring(L"System\\CurrentControlSet\\Enum\\") + uid;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return L"";
  LONG rc = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? buf : L"";
}

std::set<std::wstring> Files(const std::wstring& dir, const std::wstring& prefix = L"") {
  std::set<std::wstring> out;
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    std::wstring n = d.cFileName;
    if (n == L"." || n == L"..") continue;
    if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      for (const std::wstring& f : Files(dir + L"\\" + n, prefix + n + L"\\")) out.insert(f);
    } else {
      out.insert(prefix + n);
    }
  } while (FindNextFileW(h, &d));
  FindClose(h);
  return out;
}

std::wstring W(const char* s) { return std::wstring(s, s + strlen(s)); }

class CliBackup : public ::testing::Test {
 protected:
  void SetUp() override {
    FExe = test::EnvPath(L"ZEL_CLI");
    std::wstring prefix = test::EnvPath(L"ZEL_WINEPREFIX");
    ASSERT_FALSE(FExe.empty());
    ASSERT_FALSE(prefix.empty());
    FillSysVars(FVars);
    // The real system folder, reached from the Linux side whatever the program's bitness.
    const std::wstring sys = prefix + L"\\drive_c\\windows\\system32\\";
    FStore = sys + L"DriverStore\\FileRepository\\zt_rt.inf_amd64_5c1d2e\\";
    RemoveDevices();
    AddDevice(L"0000", L"ROOT\\ZELBACKUP_NIC", L"Zel Backup Test Adapter",
              L"{4D36E972-E325-11CE-BFC1-08002BE10318}\\0987");
    AddDevice(L"0001", L"ROOT\\ZELBACKUP_OTHER", L"Zel Backup Other Adapter", nullptr);
    HKEY drv = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDriverKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &drv, nullptr),
              ERROR_SUCCESS);
    SetString(drv, L"InfPath", L"oem987.inf");
    SetString(drv, L"DriverDate", L"8-12-2020");
    SetString(drv, L"DriverVersion", L"10.45.928.2020");
    SetString(drv, L"ProviderName", L"Zel");
    RegCloseKey(drv);
    Put(FVars.WinDir + L"inf\\oem987.inf", kInf);
    Put(sys + L"drivers\\zt_rt640.sys", "sys");
    Put(sys + L"zt_rtcoin.dll", "dll");
    Put(sys + L"CatRoot\\{F750E6C3-38EE-11D1-85E5-00C04FC295EE}\\oem987.cat", "cat");
    Put(FStore + L"zt_rt.inf", kInf);
    Put(FStore + L"zt_rt.cat", "cat");
    Put(FStore + L"zt_rt640.sys", "sys");
  }
  void TearDown() override {
    for (const std::wstring& f : FPut) DeleteFileW(f.c_str());
    RemoveDirectoryW(FStore.c_str());
    RemoveDevices();
  }
  // The devices and every driver key they name (an install may have made a new one).
  static void RemoveDevices() {
    for (const wchar_t* uid : {kNicUID, kOtherUID}) {
      std::wstring driver = DeviceValue(uid, L"Driver");
      if (!driver.empty())
        SHDeleteKeyW(HKEY_LOCAL_MACHINE,
                     (L"System\\CurrentControlSet\\Control\\Class\\" + driver).c_str());
    }
    SHDeleteKeyW(HKEY_LOCAL_MACHINE, kDriverKey);
    SHDeleteKeyW(HKEY_LOCAL_MACHINE, kEnum);
  }
  void Put(const std::wstring& path, const std::string& bytes) {
    for (size_t p = path.find(L'\\', 3); p != std::wstring::npos; p = path.find(L'\\', p + 1))
      CreateDirectoryW(path.substr(0, p).c_str(), nullptr);
    test::WriteFileBytes(path, bytes);
    FPut.push_back(path);
  }
  test::TProcessResult Run(const std::wstring& args) {
    return test::RunProcess(L"\"" + FExe + L"\" " + args);
  }
  std::wstring InstalledRow(const std::wstring& uid) {
    TSettings settings;
    ReadSettings(settings);
    TSysVars vars = FVars;
    vars.AppName = L"Zelmarine";
    return RegList1_FindItem(InstalledListEnv(settings, vars), uid);
  }

  std::wstring FExe, FStore;
  TSysVars FVars;
  std::vector<std::wstring> FPut;
  test::TTempDir FTemp;
};

TEST_F(CliBackup, BacksUpTheFixtureAndPutsTheDriverBackOnItsDevice) {
  // A newdev.dll put where a user could put one is loaded by neither run.
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  test::TPlantedNewdev plant({FVars.PTmpDir + L"BinUtils", FVars.WorkDir + L"BinUtils", tmp},
                             FTemp.File(L"loaded.txt"));
  ASSERT_EQ(plant.Planted().size(), 3u);
  const std::wstring dir = FTemp.File(L"backup");
  test::TProcessResult r = Run(L"backup \"" + dir + L"\"");
  ASSERT_EQ(r.ExitCode, 0u) << r.Output.substr(r.Output.size() > 3000 ? r.Output.size() - 3000 : 0);
  EXPECT_NE(r.Output.find("] Zel Backup Test Adapter\r\n"), std::string::npos);
  EXPECT_NE(r.Output.find("Backup complete: "), std::string::npos);
  int done = -1, total = -2;
  size_t at = r.Output.find("  devices: ");
  ASSERT_NE(at, std::string::npos);
  sscanf(r.Output.c_str() + at, "  devices: %d of %d", &done, &total);
  EXPECT_EQ(done, total);
  EXPECT_GT(done, 250);
  EXPECT_NE(r.Output.find("devices whose INF was not found: "), std::string::npos);
  const std::wstring nic = dir + L"\\" + W(kNicFolder);
  EXPECT_EQ(Files(nic), (std::set<std::wstring>{
                            L"oem987.inf", L"zt_rt640.sys", L"zt_rtcoin.dll", L"zt_rt.cat",
                            L"BackupRecord.ini", L"Package oem987\\zt_rt.inf",
                            L"Package oem987\\zt_rt.cat", L"Package oem987\\zt_rt640.sys"}));

  // The restore source: the adapter's folder, a folder whose device has gone, and an older
  // backup's folder without a record.
  const std::wstring from = FTemp.File(L"restore");
  CreateDirectoryW(from.c_str(), nullptr);
  ASSERT_TRUE(MoveFileW(nic.c_str(), (from + L"\\" + W(kNicFolder)).c_str()));
  CreateDirectoryW((from + L"\\Gone Device").c_str(), nullptr);
  test::WriteFileBytes(from + L"\\Gone Device\\gone.inf", kInf);
  test::WriteFileBytes(from + L"\\Gone Device\\BackupRecord.ini",
                       "[Device1]\r\nDeviceUID=PCI\\VEN_DEAD&DEV_BEEF\\0\r\n"
                       "HardwareID=PCI\\VEN_DEAD&DEV_BEEF\r\nDevName=Gone Device\r\n"
                       "InfName=gone.inf\r\n");
  CreateDirectoryW((from + L"\\Old Folder").c_str(), nullptr);
  test::WriteFileBytes(from + L"\\Old Folder\\oem3.inf", kInf);

  // Under Wine every user is an administrator: the helpers run from the work folder.
  const std::wstring helperLog = HelperLogPath(FVars, true);
  DeleteFileW(helperLog.c_str());

  r = Run(L"restore --dry-run \"" + from + L"\"");
  EXPECT_EQ(r.ExitCode, 0u) << r.Output;
  EXPECT_NE(r.Output.find("would install: Zel Backup Test Adapter"), std::string::npos)
      << r.Output;
  EXPECT_NE(r.Output.find("  hardware id ROOT\\ZELBACKUP_NIC\r\n"),
            std::string::npos);
  EXPECT_NE(r.Output.find("\\Package oem987\\zt_rt.inf"), std::string::npos);
  EXPECT_NE(r.Output.find("skipped: Gone Device [Gone Device] (its device PCI\\VEN_DEAD&DEV_BEEF"
                          "\\0 is not present)"),
            std::string::npos);
  EXPECT_NE(r.Output.find("skipped: Old Folder (no device record"), std::string::npos);
  EXPECT_NE(r.Output.find("1 device(s) to restore (dry run)."), std::string::npos);
  EXPECT_FALSE(test::FileExists(helperLog));

  // The package's catalog is junk here: nothing vouches for the package, and restore refuses
  // it before any helper runs.
  r = Run(L"restore \"" + from + L"\"");
  EXPECT_EQ(r.ExitCode, 6u) << r.Output;
  EXPECT_NE(r.Output.find("NOT VERIFIED: bad signature"), std::string::npos) << r.Output;
  EXPECT_FALSE(test::FileExists(helperLog));
  // Without any catalog it is only unsigned (Wine has no catalog database to vouch for it):
  // installed when the administrator says so.
  DeleteFileW((from + L"\\" + W(kNicFolder) + L"\\Package oem987\\zt_rt.cat").c_str());
  r = Run(L"restore \"" + from + L"\"");
  EXPECT_EQ(r.ExitCode, 6u) << r.Output;
  EXPECT_NE(r.Output.find("NOT VERIFIED: not signed"), std::string::npos) << r.Output;
  EXPECT_FALSE(test::FileExists(helperLog));
  r = Run(L"restore --allow-unsigned \"" + from + L"\"");
  EXPECT_EQ(r.ExitCode, 0u) << r.Output;
  EXPECT_NE(r.Output.find("installed: Zel Backup Test Adapter"), std::string::npos)
      << r.Output;
  EXPECT_NE(r.Output.find("1 installed, 0 failed."), std::string::npos);
  EXPECT_EQ(plant.Loaders(), "");
  std::string log = test::ReadFileBytes(helperLog);
  EXPECT_NE(log.find("<hardwareid>: ROOT\\ZELBACKUP_NIC"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Package oem987\\zt_rt.inf"), std::string::npos) << log;
  EXPECT_EQ(log.find("ZELBACKUP_OTHER"), std::string::npos) << log;
  EXPECT_NE(InstalledRow(kNicUID).find(L"2020-08-12###"), std::wstring::npos);
  EXPECT_NE(InstalledRow(kNicUID).find(L"SUCCESS (0)"), std::wstring::npos);
  // The device the INF also names was not touched.
  EXPECT_EQ(InstalledRow(kOtherUID), L"");
  EXPECT_EQ(DeviceValue(kOtherUID, L"Driver"), L"");
}

TEST_F(CliBackup, FailuresHaveTheirOwnExitCodes) {
  test::WriteFileBytes(FTemp.File(L"file"), "x");
  struct Case {
    std::wstring args;
    DWORD code;
    const char* text;
  } cases[] = {
      {L"backup \"" + FTemp.File(L"file") + L"\\sub\"", 5, "cannot be created"},
      {L"backup", 2, "backup needs DIR"},
      {L"restore", 2, "restore needs DIR"},
      {L"restore \"" + FTemp.File(L"missing") + L"\"", 5, "is not a backup folder"},
  };
  for (const Case& c : cases) {
    test::TProcessResult r = Run(c.args);
    EXPECT_EQ(r.ExitCode, c.code) << r.Output;
    EXPECT_NE(r.Output.find(c.text), std::string::npos) << r.Output;
  }
}

}  // namespace
}  // namespace zel
