// A backup of the fixture machine against its floor: a plain copy of the same files into the
// same folders. Every distinct INF of the inventory gets a package in a Windows folder of the
// benchmark's own (its INF, three driver files of 100 KiB in the system and drivers folders).
//   bench_backup [passes]      (default 5)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/devices/FloorPass.h"
#include "core/FileUtil.h"
#include "core/win/Error.h"
#include "devices/DevEnum.h"
#include "devices/SetupApi.h"
#include "install/backup/BackupThread.h"
#include "install/backup/formats/BackupRules.h"

namespace zel::bench {
namespace {

// A backup view that drops every progress report, so the timed backup does no drawing or printing.
class TQuietView : public TBackupView {
 public:
  void ResetBackupProgress() override {}
  void ShowBackupProgress(int, int, const std::wstring&) override {}
};

// Creates or truncates path and writes the bytes in one WriteFile call; a file that cannot be
// opened raises through RaiseLastOSError, which wmain catches.
void WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) RaiseLastOSError(L"CreateFileW");
  DWORD done = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
  CloseHandle(f);
}

// Deletes the files below dir depth first and then dir itself, ignoring failures, so a tree that
// does not exist is a no-op and Run can call it before anything was made.
void RemoveTree(const std::wstring& dir) {
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &d);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring n = d.cFileName;
      if (n == L"." || n == L"..") continue;
      if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(dir + L"\\" + n);
      else
        DeleteFileW((dir + L"\\" + n).c_str());
    } while (FindNextFileW(h, &d));
    FindClose(h);
  }
  RemoveDirectoryW(dir.c_str());
}

struct TCopy {
  std::wstring From, To;
};

}  // namespace

// Builds the inventory once, fakes a Windows tree under the temp folder with one package per INF,
// then times the floor and the backup in alternating passes and prints both medians and their
// ratio.
int Run(int passes) {
  LoadSetupApi();
  TDrvList devices;
  TGUIDList classes;
  std::wstring level;
  TPlainDevListView listView;
  BuildDevList(devices, classes, level, listView);

  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  const std::wstring root = std::wstring(tmp) + L"zel-bench-backup";
  // Clears whatever an interrupted earlier run left behind.
  RemoveTree(root);
  TDirIdEnv dirs;
  dirs.WinDir = root + L"\\win\\";
  dirs.SysDir = dirs.WinDir + L"System32\\";
  dirs.SystemDrive = L"C:";
  dirs.SpoolArch = L"x64";
  ForceDirectories(dirs.WinDir + L"Inf");
  ForceDirectories(dirs.SysDir + L"drivers");

  // One package per distinct INF name; the floor copies exactly what the backup will.
  const std::string payload(100 * 1024, 'd');
  std::map<std::wstring, std::vector<std::wstring>> packages;  // INF -> sources besides it
  std::vector<TCopy> floorCopies;
  std::vector<std::wstring> floorDirs;
  for (const TDrvRec& d : devices) {
    if (d.LocInfPath.empty() || !IsPlainFileName(d.LocInfPath)) continue;
    auto it = packages.find(d.LocInfPath);
    if (it == packages.end()) {
      // The package's base name is the INF name up to its first dot: "net.inf" gives net.sys in
      // System32\drivers and net_a.dll, net_b.dll in System32, the folders INF directory ids 12
      // and 11 stand for.
      std::wstring base = d.LocInfPath.substr(0, d.LocInfPath.find(L'.'));
      std::string b(base.begin(), base.end());
      WriteBytes(dirs.WinDir + L"Inf\\" + d.LocInfPath,
                 "[DestinationDirs]\r\nDefaultDestDir=12\r\nLib=11\r\n[SourceDisksFiles]\r\n" +
                     b + ".sys=1\r\n" + b + "_a.dll=1\r\n" + b + "_b.dll=1\r\n");
      std::vector<std::wstring> files = {dirs.SysDir + L"drivers\\" + base + L".sys",
                                         dirs.SysDir + base + L"_a.dll",
                                         dirs.SysDir + base + L"_b.dll"};
      for (const std::wstring& f : files) WriteBytes(f, payload);
      // Later devices with the same INF reuse this entry, so the package files are written once
      // but copied once per device.
      it = packages.emplace(d.LocInfPath, files).first;
    }
    // Each device gets its own floor folder named by BackupFolderName, holding its INF and the
    // package's three files: four copies per device.
    std::wstring folder = root + L"\\floor\\" + BackupFolderName(d.DevName);
    floorDirs.push_back(folder);
    floorCopies.push_back({dirs.WinDir + L"Inf\\" + d.LocInfPath, folder + L"\\" + d.LocInfPath});
    // The substring from the last backslash keeps the separator: "...\System32\net_a.dll" becomes
    // folder + "\net_a.dll".
    for (const std::wstring& f : it->second)
      floorCopies.push_back({f, folder + f.substr(f.find_last_of(L'\\'))});
  }

  // One whole backup on its worker thread into root\backup, waited for to the end; true only when
  // the thread reports Completed.
  auto backupOnce = [&] {
    TBackupEnv env;
    env.DrvList = &devices;
    env.DirIds = &dirs;
    TQuietView view;
    TBackupThread t(env, view);
    t.FSaveDir = root + L"\\backup";
    t.Start();
    WaitForWorker(t);
    return t.Outcome == TBackupOutcome::Completed;
  };
  auto floorOnce = [&] {
    // Only the device folders are made here, so root\floor must already exist; for a folder two
    // devices share, the second create fails and is ignored.
    for (const std::wstring& dir : floorDirs) CreateDirectoryW(dir.c_str(), nullptr);
    for (const TCopy& c : floorCopies) CopyFileW(c.From.c_str(), c.To.c_str(), FALSE);
  };
  ForceDirectories(root + L"\\floor");
  // Untimed warm-up of both sides; a failed backup stops the run before any pass.
  if (!backupOnce()) {
    std::printf("the warm-up backup failed\n");
    return 1;
  }
  floorOnce();

  std::vector<double> floorTimes, backupTimes;
  for (int i = 0; i < passes; ++i) {
    // Both outputs are removed before each pass so every pass copies into empty folders.
    RemoveTree(root + L"\\floor");
    RemoveTree(root + L"\\backup");
    CreateDirectoryW((root + L"\\floor").c_str(), nullptr);
    double t0 = Seconds();
    floorOnce();
    double t1 = Seconds();
    backupOnce();
    double t2 = Seconds();
    floorTimes.push_back(t1 - t0);
    backupTimes.push_back(t2 - t1);
  }
  double floorTime = Median(floorTimes), backupTime = Median(backupTimes);
  std::printf("devices: %d, packages: %zu, files copied per pass: %zu, passes: %d\n",
              devices.Count(), packages.size(), floorCopies.size(), passes);
  std::printf("floor (plain copy of the same files): %.2f ms per pass (median)\n",
              floorTime * 1000);
  std::printf("backup: %.2f ms per pass (median)\n", backupTime * 1000);
  std::printf("ratio backup / floor: %.2f\n", backupTime / floorTime);
  RemoveTree(root);
  return 0;
}

}  // namespace zel::bench

int wmain(int argc, wchar_t** argv) {
  try {
    // At least five passes, also when the argument is lower or not a number (_wtoi then gives 0).
    return zel::bench::Run(argc > 1 ? std::max(5, _wtoi(argv[1])) : 5);
  } catch (const zel::EOSError& e) {
    std::printf("bench_backup: %ls\n", e.Text().c_str());
    return 1;
  }
}
