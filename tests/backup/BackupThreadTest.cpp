// The backup worker over a small fake Windows folder (INF folder, system folder, catalog and
// driver stores) and, for the redirection, over the prefix's real system folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>

#include "core/win/SafeFile.h"
#include "install/backup/BackupThread.h"
#include "install/backup/FsRedirection.h"
#include "install/backup/formats/BackupRecord.h"
#include "install/backup/formats/InfText.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

// Stands in for the window: it counts progress resets and records every progress call as "pos/max
// name", so tests can compare exact lines.
class TTestView : public TBackupView {
 public:
  void ResetBackupProgress() override { ++Resets; }
  void ShowBackupProgress(int max, int pos, const std::wstring& name) override {
    Shown.push_back(std::to_wstring(pos) + L"/" + std::to_wstring(max) + L" " + name);
  }
  int Resets = 0;
  std::vector<std::wstring> Shown;
};

// Every file below dir, as "sub\name" paths.
void ListFiles(const std::wstring& dir, const std::wstring& prefix, std::set<std::wstring>& out) {
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring n = d.cFileName;
    // Skips the folder's own entries so the recursion does not loop; each subfolder adds its name
    // and a backslash to the prefix.
    if (n == L"." || n == L"..") continue;
    if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      ListFiles(dir + L"\\" + n, prefix + n + L"\\", out);
    else
      out.insert(prefix + n);
  } while (FindNextFileW(h, &d));
  FindClose(h);
}

// A missing folder gives an empty set, just as an empty folder does, because FindFirstFileW fails.
std::set<std::wstring> Files(const std::wstring& dir) {
  std::set<std::wstring> out;
  ListFiles(dir, L"", out);
  return out;
}

// Truncates each wide character to a byte; it is used only in failure messages, where non-ASCII
// text may come out garbled.
std::string Utf8(const std::wstring& s) { return std::string(s.begin(), s.end()); }

class Backup : public ::testing::Test {
 protected:
  // The folder paths end in a backslash, and the system drive and spool architecture are fixed.
  // Platform follows the native architecture, so the test can predict which architecture-specific
  // source section is used.
  void SetUp() override {
    Win = FTemp.Path() + L"\\win";
    Out = FTemp.Path() + L"\\out";
    Dirs.WinDir = Win + L"\\";
    Dirs.SysDir = Win + L"\\System32\\";
    Dirs.SystemDrive = L"C:";
    Dirs.SpoolArch = L"x64";
    Platform = InfPlatformOf(NativeArchitecture());
  }

  void Put(const std::wstring& rel, const std::string& bytes) {
    std::wstring path = Win + L"\\" + rel;
    // Creates each parent folder in turn. Starting at index 3 skips the backslash after the drive
    // letter, and failures for folders that already exist are ignored.
    for (size_t p = path.find(L'\\', 3); p != std::wstring::npos; p = path.find(L'\\', p + 1))
      CreateDirectoryW(path.substr(0, p).c_str(), nullptr);
    test::WriteFileBytes(path, bytes);
  }

  TDrvRec Dev(const std::wstring& name, const std::wstring& inf, const std::wstring& uid = L"") {
    TDrvRec r;
    r.DevName = name;
    r.LocInfPath = inf;
    // Without an explicit UID, devices differ by name, as in "ROOT\ZT\Late"; the two twins need
    // their own UIDs because they share a name.
    r.DeviceUID = uid.empty() ? L"ROOT\\ZT\\" + name : uid;
    // The hardware ID names the INF so that records can be told apart: zt_twin2.inf gives
    // "ZT\zt_twin2.inf, ZT\ANY".
    r.HardwareID = L"ZT\\" + inf + L", ZT\\ANY";
    return r;
  }

  // onDevice runs on the worker as each device is begun (the progress reaches the view later).
  TBackupThread& Run(const std::function<void(int)>& onDevice = nullptr) {
    TBackupEnv env;
    env.DrvList = &List;
    // With no system variables set, the worker sees only the fake folders in Dirs.
    env.Vars = nullptr;
    env.DirIds = &Dirs;
    env.OnDevice = onDevice;
    // Resetting destroys the previous worker, so a reference returned by an earlier Run must not
    // be used after the next one. FSaveDir is set before Start.
    FThread.reset(new TBackupThread(env, View));
    FThread->FSaveDir = Out;
    FThread->Start();
    WaitForWorker(*FThread);
    return *FThread;
  }

  test::TTempDir FTemp;
  std::unique_ptr<TBackupThread> FThread;
  std::wstring Win, Out, Platform;
  TDirIdEnv Dirs;
  TDrvList List;
  TTestView View;
};

TEST_F(Backup, CopiesWhatTheInfNamesFromWhereItLies) {
  // The destination lines cover a trailing comment, a subfolder, a subfolder of the Windows
  // folder, a variable, an id with no file here and a bare word. missing.sys has no file on disk,
  // and ..\escape.sys points outside the source folder, so neither appears in the output.
  Put(L"Inf\\zt_hub.inf",
      "[Version]\r\nDriverVer=01/02/2020,1.2.3.4\r\n"
      "[DestinationDirs]\r\n"
      "DefaultDestDir = 12\r\n"
      "Files.Sys = 12 ; the drivers folder\r\n"
      "Files.Dll = 11\r\n"
      "Files.Sub = 11,sub\r\n"
      "Files.Win = 10, extra\r\n"
      "Files.Var = %ProgramFiles%,y\r\n"
      "Files.Unknown = 13\r\n"
      "Files.Word = drivers\r\n"
      "[SourceDisksFiles]\r\n"
      "hub.sys=1\r\nhub.dll=1\r\nsub.bin=1\r\nwin.dat=1\r\nv3.sys=1\r\nmissing.sys=1\r\n"
      "..\\escape.sys=1\r\n"
      "[SourceDisksFiles.amd64]\r\nhub64.sys=1\r\n"
      "[SourceDisksFiles.x86]\r\nhub32.sys=1\r\n");
  Put(L"System32\\drivers\\hub.sys", "hub");
  Put(L"System32\\drivers\\hub64.sys", "64");
  Put(L"System32\\drivers\\hub32.sys", "32");
  Put(L"System32\\drivers\\3\\v3.sys", "v3");
  Put(L"System32\\hub.dll", "dll");
  Put(L"System32\\sub\\sub.bin", "sub");
  Put(L"extra\\win.dat", "win");
  // ..\escape.sys would resolve to this path from the drivers folder.
  Put(L"System32\\escape.sys", "must stay");
  // Found only through the system folder below the Windows folder.
  Put(L"Inf\\zt_late.inf",
      "[DestinationDirs]\r\nDefaultDestDir=10,inbox\r\n[SourceDisksFiles]\r\nlate.sys=1\r\n");
  Put(L"System32\\drivers\\late.sys", "late");
  // Two devices of one name, each with its own driver.
  Put(L"Inf\\zt_twin1.inf", "[DestinationDirs]\r\nDefaultDestDir=12\r\n[SourceDisksFiles]\r\nt1.sys=1\r\n");
  Put(L"Inf\\zt_twin2.inf", "[DestinationDirs]\r\nDefaultDestDir=12\r\n[SourceDisksFiles]\r\nt2.sys=1\r\n");
  Put(L"System32\\drivers\\t1.sys", "t1");
  Put(L"System32\\drivers\\t2.sys", "t2");

  // The backslash and colon in this name become underscores in its folder name, "USB_Root Hub_ 2".
  List.Add(Dev(L"USB\\Root Hub: 2", L"zt_hub.inf"));
  List.Add(Dev(L"Late", L"zt_late.inf"));
  List.Add(Dev(L"Twin Device", L"zt_twin1.inf", L"ROOT\\ZT\\T1"));
  List.Add(Dev(L"Twin Device", L"zt_twin2.inf", L"ROOT\\ZT\\T2"));
  // An empty INF path gives a folder that holds only a ReadMe.txt, and the NoDriver result.
  List.Add(Dev(L"No Driver Here", L""));
  List.Add(Dev(L"Ghost", L"zt_missing.inf"));
  // A device named ".." gets the folder "Unnamed device", and an INF path that climbs out of the
  // Inf folder counts as missing.
  List.Add(Dev(L"..", L"..\\..\\evil.inf"));

  TBackupThread& t = Run();
  EXPECT_EQ(t.Outcome, TBackupOutcome::Completed) << Utf8(t.ErrMsg);
  EXPECT_EQ(View.Resets, 1);
  // There is one progress line per device, including the devices without a driver or an INF.
  ASSERT_EQ(View.Shown.size(), 7u);
  EXPECT_EQ(View.Shown[0], L"1/7 USB\\Root Hub: 2");

  std::wstring arch = Platform == L"amd64" ? L"hub64.sys" : L"hub32.sys";
  EXPECT_EQ(Files(Out + L"\\USB_Root Hub_ 2"),
            (std::set<std::wstring>{L"zt_hub.inf", L"hub.sys", arch, L"hub.dll", L"sub.bin",
                                    L"win.dat", L"v3.sys", L"BackupRecord.ini"}));
  EXPECT_EQ(test::ReadFileBytes(Out + L"\\USB_Root Hub_ 2\\hub.sys"), "hub");
  EXPECT_EQ(Files(Out + L"\\Late"),
            (std::set<std::wstring>{L"zt_late.inf", L"late.sys", L"BackupRecord.ini"}));
  // The two twins share one folder, and its record lists both devices in list order.
  EXPECT_EQ(Files(Out + L"\\Twin Device"),
            (std::set<std::wstring>{L"zt_twin1.inf", L"zt_twin2.inf", L"t1.sys", L"t2.sys",
                                    L"BackupRecord.ini"}));
  EXPECT_EQ(Files(Out + L"\\No Driver Here"), (std::set<std::wstring>{L"ReadMe.txt"}));
  EXPECT_EQ(test::ReadFileBytes(Out + L"\\No Driver Here\\ReadMe.txt"),
            "This device requires no driver\r\n");
  EXPECT_TRUE(Files(Out + L"\\Ghost").empty());
  // The attributes must be exactly the directory bit: the result is a plain folder.
  EXPECT_EQ(GetFileAttributesW((Out + L"\\Unnamed device").c_str()), DWORD{FILE_ATTRIBUTE_DIRECTORY});
  // Nothing lands outside the device folders.
  std::set<std::wstring> all = Files(FTemp.Path());
  for (const std::wstring& f : all)
    EXPECT_TRUE(f.rfind(L"win\\", 0) == 0 || f.rfind(L"out\\", 0) == 0) << Utf8(f);
  EXPECT_FALSE(test::FileExists(Out + L"\\escape.sys"));
  EXPECT_FALSE(test::FileExists(FTemp.Path() + L"\\evil.inf"));

  // Both devices of the shared folder are on record, with what a restore needs.
  std::string raw = test::ReadFileBytes(Out + L"\\Twin Device\\BackupRecord.ini");
  std::vector<TBackupRecord> rec = ParseBackupRecord(InfBytesToText(raw));
  ASSERT_EQ(rec.size(), 2u);
  EXPECT_EQ(rec[0].DeviceUID, L"ROOT\\ZT\\T1");
  EXPECT_EQ(rec[1].InfName, L"zt_twin2.inf");
  EXPECT_EQ(rec[1].HardwareID, L"ZT\\zt_twin2.inf, ZT\\ANY");
  raw = test::ReadFileBytes(Out + L"\\USB_Root Hub_ 2\\BackupRecord.ini");
  EXPECT_EQ(ParseBackupRecord(InfBytesToText(raw)).at(0).DriverVer, L"01/02/2020,1.2.3.4");

  // Returns the kind of the first result with that name; a device with no result reads as
  // NotWritten.
  auto kindOf = [&](const wchar_t* name) {
    for (const TBackupDeviceResult& r : t.Results)
      if (r.DevName == name) return r.Kind;
    return TBackupDeviceResult::NotWritten;
  };
  EXPECT_EQ(kindOf(L"USB\\Root Hub: 2"), TBackupDeviceResult::FilesCopied);
  EXPECT_EQ(kindOf(L"No Driver Here"), TBackupDeviceResult::NoDriver);
  EXPECT_EQ(kindOf(L"Ghost"), TBackupDeviceResult::InfMissing);
  EXPECT_EQ(kindOf(L".."), TBackupDeviceResult::InfMissing);
}

TEST_F(Backup, KeepsTheCatalogAndTheWholeStorePackage) {
  const std::string inf =
      "[Version]\r\nCatalogFile=pkg.cat\r\n[DestinationDirs]\r\nDefaultDestDir=12\r\n"
      "[SourceDisksFiles]\r\npkg.sys=1,bin\r\n";
  Put(L"Inf\\oem77.inf", inf);
  Put(L"System32\\drivers\\pkg.sys", "sys");
  // The catalog lies under the INF's own base name, oem77.cat, but is saved under the CatalogFile
  // name, pkg.cat.
  Put(L"System32\\CatRoot\\{F750E6C3-38EE-11D1-85E5-00C04FC295EE}\\oem77.cat", "catalog");
  const std::wstring repo = L"System32\\DriverStore\\FileRepository\\";
  // A package whose INF has the same size but other bytes is not this one.
  std::string decoy = inf;
  // One byte of the copy changes ("bin" becomes "biX") while the size stays equal, so only a byte
  // comparison tells the two packages apart.
  decoy[decoy.size() - 3] = 'X';
  Put(repo + L"pkg.inf_amd64_old\\pkg.inf", decoy);
  Put(repo + L"pkg.inf_amd64_new\\pkg.inf", inf);
  Put(repo + L"pkg.inf_amd64_new\\pkg.cat", "catalog");
  Put(repo + L"pkg.inf_amd64_new\\bin\\pkg.sys", "sys");
  List.Add(Dev(L"Packaged", L"oem77.inf"));

  TBackupThread& t = Run();
  EXPECT_EQ(t.Outcome, TBackupOutcome::Completed);
  // The matching store folder is copied whole, subfolders included, under "Package oem77", which
  // is named after the INF.
  EXPECT_EQ(Files(Out + L"\\Packaged"),
            (std::set<std::wstring>{L"oem77.inf", L"pkg.sys", L"pkg.cat", L"BackupRecord.ini",
                                    L"Package oem77\\pkg.inf", L"Package oem77\\pkg.cat",
                                    L"Package oem77\\bin\\pkg.sys"}));
  EXPECT_EQ(test::ReadFileBytes(Out + L"\\Packaged\\pkg.cat"), "catalog");
  std::vector<TBackupRecord> rec = ParseBackupRecord(
      InfBytesToText(test::ReadFileBytes(Out + L"\\Packaged\\BackupRecord.ini")));
  ASSERT_EQ(rec.size(), 1u);
  EXPECT_EQ(rec[0].Catalog, L"pkg.cat");
  EXPECT_EQ(rec[0].Package, L"Package oem77");
  EXPECT_EQ(rec[0].PackageInf, L"pkg.inf");
}

// Whoever can write the chosen folder may have put links in it: a second name of an outside file
// is replaced, not written through, and a folder that is a link (the seam says so: Wine cannot
// make one) gets nothing, while the other devices are backed up.
TEST_F(Backup, NothingIsWrittenThroughALinkInTheChosenFolder) {
  Put(L"Inf\\oem77.inf", "[DestinationDirs]\r\nDefaultDestDir=12\r\n[SourceDisksFiles]\r\npkg.sys=1\r\n");
  Put(L"Inf\\oth.inf", "[DestinationDirs]\r\nDefaultDestDir=12\r\n[SourceDisksFiles]\r\noth.sys=1\r\n");
  Put(L"System32\\drivers\\pkg.sys", "sys");
  Put(L"System32\\drivers\\oth.sys", "oth");
  List.Add(Dev(L"Packaged", L"oem77.inf"));
  List.Add(Dev(L"Other", L"oth.inf"));
  const std::wstring outside = FTemp.File(L"outside.sys");
  test::WriteFileBytes(outside, "precious");
  for (const wchar_t* d : {L"", L"\\Packaged", L"\\Other"})
    CreateDirectoryW((Out + d).c_str(), nullptr);
  // Before the run, Out\Packaged\pkg.sys becomes a second name of the outside file.
  ASSERT_TRUE(CreateHardLinkW((Out + L"\\Packaged\\pkg.sys").c_str(), outside.c_str(), nullptr));
  const std::wstring link = Out + L"\\Other";
  // Marks only the Other folder as a reparse point, comparing without case. The probe is cleared
  // right after the run, so later tests see real attributes.
  SetHandleFactsProbe([&](const std::wstring& path, THandleFacts& f) {
    if (lstrcmpiW(path.c_str(), link.c_str()) == 0) f.Attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  });
  TBackupThread& t = Run();
  SetHandleFactsProbe(nullptr);
  EXPECT_EQ(t.Outcome, TBackupOutcome::Completed) << Utf8(t.ErrMsg);
  EXPECT_EQ(test::ReadFileBytes(outside), "precious");
  // The outside file keeps its bytes while the backup's pkg.sys holds the driver's, so the name
  // was replaced rather than written through.
  EXPECT_EQ(test::ReadFileBytes(Out + L"\\Packaged\\pkg.sys"), "sys");
  EXPECT_EQ(Files(link), std::set<std::wstring>{});
  ASSERT_EQ(t.Results.size(), 2u);
  EXPECT_EQ(t.Results[0].Kind, TBackupDeviceResult::FilesCopied);
  // Results follow list order: Packaged first, Other second.
  EXPECT_EQ(t.Results[1].Kind, TBackupDeviceResult::NotWritten);
}

TEST_F(Backup, StoppedFailedAndCompletedAreThreeOutcomes) {
  Put(L"Inf\\zt_a.inf", "[DestinationDirs]\r\nDefaultDestDir=12\r\n[SourceDisksFiles]\r\na.sys=1\r\n");
  Put(L"System32\\drivers\\a.sys", "a");
  for (const wchar_t* n : {L"One", L"Two", L"Three"}) List.Add(Dev(n, L"zt_a.inf"));

  // Cancelled while the second device is shown: it gets its folder but nothing more, and the
  // third is never started.
  TBackupThread* t = &Run([this](int pos) {
    // OnDevice runs as device 2 begins, so Terminate stops the run before that device's files are
    // copied.
    if (pos == 2) FThread->Terminate();
  });
  EXPECT_EQ(t->Outcome, TBackupOutcome::Stopped);
  EXPECT_EQ(View.Shown.size(), 2u);
  // One's folder holds its INF, its driver and BackupRecord.ini.
  EXPECT_EQ(Files(Out + L"\\One").size(), 3u);
  EXPECT_TRUE(Files(Out + L"\\Two").empty());
  EXPECT_EQ(GetFileAttributesW((Out + L"\\Three").c_str()), INVALID_FILE_ATTRIBUTES);

  // An exception anywhere fails the run.
  View.Shown.clear();
  // This run uses the same Out folder as the stopped run, and the exception's text becomes ErrMsg.
  t = &Run([](int pos) {
    if (pos == 2) throw std::runtime_error("screen gone");
  });
  EXPECT_EQ(t->Outcome, TBackupOutcome::Failed);
  EXPECT_EQ(t->ErrMsg, L"screen gone");

  // A target folder that cannot be created: below a file.
  test::WriteFileBytes(FTemp.File(L"plainfile"), "x");
  // A path below a plain file cannot be created as a folder.
  Out = FTemp.File(L"plainfile") + L"\\backup";
  t = &Run();
  EXPECT_EQ(t->Outcome, TBackupOutcome::Failed);
  EXPECT_NE(t->ErrMsg.find(L"cannot be created"), std::wstring::npos) << Utf8(t->ErrMsg);
  EXPECT_TRUE(t->Results.empty());

  // A fresh folder, with no callback, lets the same fixture complete with all three devices shown.
  Out = FTemp.Path() + L"\\out2";
  View.Shown.clear();
  EXPECT_EQ(Run().Outcome, TBackupOutcome::Completed);
  EXPECT_EQ(View.Shown.size(), 3u);
}

// On 64-bit Windows the drivers live in the real system folder, which a 32-bit program sees
// only with redirection off. The device's INF is in the prefix's INF folder; its driver file is
// written to the system folder through the Linux side, so the test does not depend on the code
// it checks.
TEST_F(Backup, FindsDriversInTheRealSystemFolder) {
  // The Wine prefix path comes from the environment; without it the test cannot reach the real
  // system folder.
  std::wstring prefix = test::EnvPath(L"ZEL_WINEPREFIX");
  ASSERT_FALSE(prefix.empty());
  TSysVars vars;
  // Unlike the other tests, this one uses the real system variables and leaves DirIds at its
  // default.
  FillSysVars(vars);
  const std::wstring inf = vars.WinDir + L"Inf\\zt_real.inf";
  test::WriteFileBytes(inf,
                       "[DestinationDirs]\r\nDefaultDestDir=12\r\n[SourceDisksFiles]\r\n"
                       "zt_real.sys=1\r\n");
  // The driver file is written through the prefix's drive_c path, outside the redirection the test
  // checks.
  const std::wstring sys = prefix + L"\\drive_c\\windows\\system32\\drivers\\zt_real.sys";
  test::WriteFileBytes(sys, "real");
  List.Add(Dev(L"Real", L"zt_real.inf"));

  TBackupEnv env;
  env.DrvList = &List;
  env.Vars = &vars;
  TBackupThread t(env, View);
  t.FSaveDir = Out;
  t.Start();
  WaitForWorker(t);
  // The planted files are removed before the checks, since they sit in the shared prefix.
  DeleteFileW(inf.c_str());
  DeleteFileW(sys.c_str());
  EXPECT_EQ(t.Outcome, TBackupOutcome::Completed);
  // The failure message reports whether the process runs under WOW64, which decides whether
  // redirection is involved.
  EXPECT_EQ(test::ReadFileBytes(Out + L"\\Real\\zt_real.sys"), "real")
      << "wow64: " << IsWow64();
}

}  // namespace
}  // namespace zel
