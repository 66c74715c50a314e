#include "install/backup/BackupThread.h"

#include <windows.h>

#include <exception>
#include <set>

#include "core/DebugLog.h"
#include "core/FileUtil.h"
#include "core/text/Convert.h"
#include "core/win/Error.h"
#include "core/win/File.h"
#include "core/win/SafeFile.h"
#include "install/backup/FsRedirection.h"
#include "install/backup/PackageStore.h"
#include "install/backup/SystemDirs.h"
#include "install/backup/formats/InfText.h"

namespace zel {
namespace {

void Log(const std::wstring& text) { DebugLog(text); }

// The INF copies the backup reads back: the biggest driver INFs are a few megabytes.
constexpr uint64_t kMaxInfCopyBytes = 64u << 20;

bool WriteAll(HANDLE h, const void* data, size_t size) {
  DWORD written = 0;
  return WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
}

// UTF-16 with its byte-order mark, so any device name survives the round trip.
bool WriteUtf16File(const std::wstring& root, const std::wstring& path, const std::wstring& text) {
  THandle h = CreateChecked(root, path, GENERIC_WRITE, 0);
  std::wstring all = L"\xFEFF" + text;
  return h.IsValid() && WriteAll(h.Get(), all.data(), all.size() * sizeof(wchar_t));
}

// True when a file can be made in the folder.
bool FolderWritable(const std::wstring& dir) {
  std::wstring probe = JoinPath(dir, L"~zelbackup.tmp");
  THandle h = CreateChecked(dir, probe, GENERIC_WRITE, 0);
  bool ok = h.IsValid();
  DWORD e = GetLastError();
  h.Close();
  DeleteNoFollow(probe);
  SetLastError(e);
  return ok;
}

// A system file copied into the backup: read through its own handle, written only through a
// new file checked to be below root (never through a link inside the backup folder).
bool CopyInto(const std::wstring& root, const std::wstring& from, const std::wstring& to) {
  THandle in(CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!in.IsValid()) return false;
  THandle out = CreateChecked(root, to, GENERIC_WRITE, 0);
  if (!out.IsValid()) return false;
  std::string buf(1 << 20, '\0');
  DWORD got = 0;
  for (;;) {
    if (!ReadFile(in.Get(), &buf[0], static_cast<DWORD>(buf.size()), &got, nullptr)) return false;
    if (got == 0) return true;
    if (!WriteAll(out.Get(), buf.data(), got)) return false;
  }
}

std::wstring BaseName(const std::wstring& fileName) {
  return fileName.substr(0, fileName.find_last_of(L'.'));
}

}  // namespace

const wchar_t* BackupOutcomeText(TBackupOutcome outcome) {
  switch (outcome) {
    case TBackupOutcome::NotRun: return L"not run";
    case TBackupOutcome::Completed: return L"complete";
    case TBackupOutcome::Stopped: return L"stopped";
    case TBackupOutcome::Failed: return L"failed";
  }
  return L"";
}

TBackupThread::TBackupThread(TBackupEnv env, TBackupView& view) : FEnv(env), FView(view) {}

bool TBackupThread::Stop() {
  if (Terminated()) FStopped = true;
  return FStopped;
}

void TBackupThread::Execute() {
  Outcome = TBackupOutcome::NotRun;
  ErrMsg.clear();
  Results.clear();
  FRecords.clear();
  FSourceThere.clear();
  FStopped = false;
  try {
    ResetBackupProgress();
    // Everything that asks the shell or the spooler runs before redirection goes off.
    FDirIds = FEnv.DirIds ? *FEnv.DirIds : GatherDirIdEnv(*FEnv.Vars);
    FPlatform = InfPlatformOf(NativeArchitecture());
    if (!ForceDirectories(FSaveDir)) {
      DWORD code = GetLastError();
      ErrMsg = L"The folder " + FSaveDir + L" cannot be created: " + SysErrorText(code);
      Log(L"      " + ErrMsg);
      Outcome = TBackupOutcome::Failed;
      return;
    }
    // The folder the user chose is taken as it resolves now; everything below it is written
    // only through handles checked against that.
    {
      THandle chosen(CreateFileW(FSaveDir.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
      std::wstring resolved = chosen.IsValid() ? FinalPathOfHandle(chosen.Get()) : L"";
      if (!resolved.empty()) FSaveDir = resolved;
    }
    if (!FolderWritable(FSaveDir)) {
      DWORD code = GetLastError();
      ErrMsg = L"The folder " + FSaveDir + L" cannot be written: " + SysErrorText(code);
      Log(L"      " + ErrMsg);
      Outcome = TBackupOutcome::Failed;
      return;
    }
    TFsRedirectionOff redirection;
    if (redirection.Active()) Log(L"      File system redirection off for the backup");
    TDriverStore store(FDirIds.SysDir);
    FStore = &store;
    BackupAll(FSaveDir);
    FStore = nullptr;
    Outcome = FStopped ? TBackupOutcome::Stopped : TBackupOutcome::Completed;
  } catch (const EOSError& e) {
    ErrMsg = e.Text();
  } catch (const std::exception& e) {
    ErrMsg = Utf8ToWide(e.what());
  } catch (...) {
    ErrMsg = L"unknown error";
  }
  FStore = nullptr;
  if (!ErrMsg.empty() && Outcome == TBackupOutcome::NotRun) {
    Outcome = TBackupOutcome::Failed;
    Log(L"Backup Exception: " + ErrMsg);
  }
}

void TBackupThread::ResetBackupProgress() {
  FCurDevNum = 0;
  FCurDevName.clear();
  TBackupView* view = &FView;
  PostOrdered([view] { view->ResetBackupProgress(); });
}

void TBackupThread::ShowBackupProgress() {
  int max = FEnv.DrvList->Count();
  int pos = FCurDevNum;
  std::wstring name = FCurDevName;
  TBackupView* view = &FView;
  PostOrdered([view, max, pos, name] { view->ShowBackupProgress(max, pos, name); });
}

void TBackupThread::BackupAll(const std::wstring& dir) {
  for (int i = 1; i <= FEnv.DrvList->Count(); ++i) {
    if (Stop()) return;
    BackupDevice(i, dir);
  }
}

void TBackupThread::BackupDevice(int index, const std::wstring& dir) {
  const TDrvRec& dev = (*FEnv.DrvList)[index];
  ++FCurDevNum;
  FCurDevName = dev.DevName;
  ShowBackupProgress();
  if (FEnv.OnDevice) FEnv.OnDevice(FCurDevNum);
  Log(L"Processing " + dev.DevName + L" (" + std::to_wstring(index) + L")");

  TBackupDeviceResult r;
  r.Index = index;
  r.DevName = dev.DevName;
  r.Folder = JoinPath(dir, BackupFolderName(dev.DevName));
  const std::wstring& folder = r.Folder;
  Log(L"      Trying to create dest dir: " + folder);
  std::wstring why;
  if (!ForceFoldersChecked(FSaveDir, folder, &why)) {
    Log(L"      Cannot create dest dir: " + why);
    r.Kind = TBackupDeviceResult::NotWritten;
    Results.push_back(r);
    return;
  }
  Log(L"      Completed");

  if (dev.LocInfPath.empty()) {
    THandle readMe = CreateChecked(FSaveDir, JoinPath(folder, L"ReadMe.txt"), GENERIC_WRITE, 0);
    static const char kNoDriver[] = "This device requires no driver\r\n";
    r.Kind = readMe.IsValid() && WriteAll(readMe.Get(), kNoDriver, sizeof(kNoDriver) - 1)
                 ? TBackupDeviceResult::NoDriver
                 : TBackupDeviceResult::NotWritten;
    Results.push_back(r);
    return;
  }
  if (Stop()) return;

  r.Kind = TBackupDeviceResult::InfMissing;
  if (!IsPlainFileName(dev.LocInfPath)) {
    Log(L"      Inf name is not a plain file name: " + dev.LocInfPath);
    Results.push_back(r);
    return;
  }
  const std::wstring source = FDirIds.WinDir + L"Inf\\" + dev.LocInfPath;
  const std::wstring infCopy = JoinPath(folder, dev.LocInfPath);
  Log(L"      Copying Inf file. Source IniPath=" + source);
  // An older copy left in the folder must not pass for this one.
  if (!CopyInto(FSaveDir, source, infCopy)) {
    DWORD code = GetLastError();
    if (FileThere(source)) {
      Log(L"      Inf file not copied: " + SysErrorText(code));
      r.Kind = TBackupDeviceResult::NotWritten;
    } else {
      Log(L"      Inf file not found0: " + infCopy);
    }
    Results.push_back(r);
    return;
  }
  Log(L"      Dest IniPath=" + infCopy);
  if (Stop()) return;
  std::string bytes;
  THandle copy = OpenChecked(FSaveDir, infCopy, GENERIC_READ, FILE_SHARE_READ, TCheckedKind::File);
  if (!copy.IsValid() || ReadWhole(copy.Get(), kMaxInfCopyBytes, bytes) != TReadWhole::Ok) {
    Log(L"      Inf file not found1: " + infCopy);
    Results.push_back(r);
    return;
  }
  TInfText inf(InfBytesToText(bytes, AnsiToWide));
  std::wstring defDir = ResolveDestDir(
      StripInfComment(inf.Value(L"DestinationDirs", L"DefaultDestDir")), L"", FDirIds);
  Log(L"      DefDestDir=" + defDir);

  std::vector<std::wstring> files = SourceDiskFileNames(inf, FPlatform);
  std::set<std::wstring> copiedSources, copiedNames;
  const TInfSection* dests = inf.Section(L"DestinationDirs");
  r.Kind = TBackupDeviceResult::NoFiles;
  for (const TInfLine& d : dests ? dests->Lines : std::vector<TInfLine>()) {
    if (Stop()) return;
    std::wstring destDir = ResolveDestDir(StripInfComment(d.Value), defDir, FDirIds);
    if (destDir.empty()) {
      Log(L"      Destination not found: " + d.Key + L"=" + d.Value);
      continue;
    }
    for (const std::wstring& f : files) {
      Log(L"      Searching " + JoinPath(destDir, f));
      if (Stop()) return;
      try {
        if (!IsPlainFileName(f)) {
          Log(L"      Not a plain file name, skipped: " + f);
          continue;
        }
        const std::wstring places[] = {
            JoinPath(destDir, f), JoinPath(destDir, L"3\\" + f), JoinPath(destDir, L"2\\" + f),
            FDirIds.WinDir + L"system32\\" + f, FDirIds.WinDir + L"system32\\drivers\\" + f};
        for (const std::wstring& p : places) {
          std::wstring key = p;
          for (wchar_t& c : key) c = towlower(c);
          // Devices of one driver search the same places: the system folders do not change
          // during a run, so each place is asked once.
          auto known = FSourceThere.find(key);
          bool there = known != FSourceThere.end() ? known->second
                                                   : (FSourceThere[key] = FileThere(p));
          if (!there) continue;
          // The same file found again through another listed folder: already copied.
          if (!copiedSources.insert(key).second) break;
          Log(L"      Saving " + p);
          if (CopyInto(FSaveDir, p, JoinPath(folder, f))) {
            std::wstring name = f;
            for (wchar_t& c : name) c = towlower(c);
            copiedNames.insert(name);
            Log(L"      Completed");
          } else {
            ++r.FailedCopies;
            Log(L"      Copy failed: " + SysErrorText(GetLastError()));
          }
          break;
        }
      } catch (...) {
        Log(L"Backup Exception Interrupt");
      }
    }
  }
  r.Files = static_cast<int>(copiedNames.size());
  if (r.Files > 0) r.Kind = TBackupDeviceResult::FilesCopied;

  TBackupRecord record;
  record.DeviceUID = dev.DeviceUID;
  record.DevName = dev.DevName;
  record.HardwareID = dev.HardwareID;
  record.InfName = dev.LocInfPath;
  record.DriverVer = StripInfComment(inf.Value(L"Version", L"DriverVer"));
  if (record.DriverVer.empty() && !dev.DriverDate.empty())
    record.DriverVer = dev.DriverDate + L"," + dev.DriverVersion;
  CopyPackageExtras(dev, folder, inf, r, record);
  if (Stop()) return;
  WriteRecord(folder, record);
  Results.push_back(r);
}

void TBackupThread::CopyPackageExtras(const TDrvRec& dev, const std::wstring& folder,
                                      const TInfText& inf, TBackupDeviceResult& r,
                                      TBackupRecord& record) {
  std::wstring catalogName = InfCatalogFile(inf, FPlatform);
  std::wstring catalog = FindCatalog(FDirIds.SysDir, dev.LocInfPath, catalogName);
  if (!catalog.empty()) {
    record.Catalog = catalogName.empty() ? BaseName(dev.LocInfPath) + L".cat" : catalogName;
    Log(L"      Saving catalog " + catalog);
    if (CopyInto(FSaveDir, catalog, JoinPath(folder, record.Catalog))) {
      ++r.Files;
    } else {
      ++r.FailedCopies;
      record.Catalog.clear();
    }
  }
  if (!FStore) return;
  std::wstring packageInf;
  std::wstring package = FStore->FindPackage(JoinPath(folder, dev.LocInfPath), packageInf);
  if (package.empty()) return;
  record.Package = L"Package " + BaseName(dev.LocInfPath);
  record.PackageInf = packageInf;
  Log(L"      Saving package " + package);
  TCopyCount count;
  if (!CopyFolderTree(package, JoinPath(folder, record.Package), count, [this] { return Stop(); },
                      [this](const std::wstring& from, const std::wstring& to) {
                        return to.empty() ? false
                               : from.empty() ? ForceFoldersChecked(FSaveDir, to)
                                              : CopyInto(FSaveDir, from, to);
                      }))
    return;
  r.Files += count.Copied;
  r.FailedCopies += count.Failed;
  if (count.Failed > 0) {
    record.Package.clear();
    record.PackageInf.clear();
  }
}

void TBackupThread::WriteRecord(const std::wstring& folder, const TBackupRecord& record) {
  std::vector<TBackupRecord>* list = nullptr;
  for (auto& entry : FRecords)
    if (SameTextNoCase(entry.first, folder)) list = &entry.second;
  if (!list) {
    FRecords.emplace_back(folder, std::vector<TBackupRecord>());
    list = &FRecords.back().second;
  }
  list->push_back(record);
  if (!WriteUtf16File(FSaveDir, JoinPath(folder, kBackupRecordName), BackupRecordText(*list)))
    Log(L"      Cannot write the device record: " + SysErrorText(GetLastError()));
}

}  // namespace zel
