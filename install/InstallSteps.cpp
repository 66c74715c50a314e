// The install run's stages: the archive list, classification and download, unpacking, the
// restore point and the helper runs.
#include <windows.h>
// After <windows.h>: it uses the base types without including them.
#include <srrestoreptapi.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <set>

#include "core/DebugLog.h"
#include "core/FileUtil.h"
#include "core/Modules.h"
#include "core/text/LocalStamp.h"
#include "core/win/Error.h"
#include "core/win/FindFile.h"
#include "install/InstallFiles.h"
#include "install/InstallThread.h"
#include "install/backup/formats/BackupRecord.h"
#include "install/formats/SafeNames.h"
#include "service/HttpRequest.h"

namespace zel {
namespace {
// Progress slots: each kind of progress keeps only its latest value between two paints.
constexpr int kArchiveSlot = 1;
constexpr int kDownloadSlot = 2;
constexpr int kUnpackSlot = 3;
constexpr int kInstallSlot = 4;

int64_t SizeFromText(const std::wstring& text) {
  if (text.empty() || text.size() > 18) return 0;
  int64_t v = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return 0;
    v = v * 10 + (c - L'0');
  }
  return v;
}

int64_t RoundMB(int64_t bytes) { return static_cast<int64_t>(std::llround(bytes / 1024.0 / 1024.0)); }


}  // namespace

int TDrvInstallThread::FindUrl(const std::wstring& url) const {
  for (size_t i = 0; i < FUrlList.size(); ++i)
    if (FUrlList[i].URL == url) return static_cast<int>(i);
  return -1;
}

// Every offer gets its file and folder names here, in device-list order, so that a single
// install names an archive as the full install does and the clean-up knows what to keep.
void TDrvInstallThread::BuildUrlList() {
  FUrlList.clear();
  std::vector<TArcUrlItem> all;
  std::vector<std::wstring> usedFiles, usedDirs;
  TDrvList& list = *FEnv.DrvList;
  for (int i = 1; i <= list.Count() && !Stop(); ++i) {
    const TDrvRec& d = list[i];
    if (d.nDriverDate.empty() || d.URL.empty()) continue;
    TArcUrlItem* found = nullptr;
    for (TArcUrlItem& a : all)
      if (a.URL == d.URL) found = &a;
    bool wanted = IsChosen(i);
    if (found == nullptr) {
      TArcUrlItem a;
      a.URL = d.URL;
      a.DestFn = UniqueName(SafeLocalName(ArchiveNameFromUrl(d.URL)), usedFiles);
      usedFiles.push_back(a.DestFn);
      a.UnzippedDir = UniqueName(UnpackDirName(a.DestFn), usedDirs);
      usedDirs.push_back(a.UnzippedDir);
      a.FileHash = d.RemFnHash;
      a.FileSize = SizeFromText(d.RemFnSize);
      a.FileStat = fsUnknown;
      all.push_back(a);
      found = &all.back();
    }
    if (!wanted) continue;
    int pos = FindUrl(d.URL);
    if (pos >= 0) {
      FUrlList[static_cast<size_t>(pos)].DevNamesList += L", " + d.DevName;
    } else {
      TArcUrlItem a = *found;
      a.DevNamesList = d.DevName;
      FUrlList.push_back(a);
    }
  }
  FKeepFiles.clear();
  FKeepDirs.clear();
  for (const TArcUrlItem& a : all) {
    FKeepFiles.push_back(a.DestFn);
    FKeepFiles.push_back(a.DestFn + L".part");
    FKeepDirs.push_back(a.UnzippedDir);
  }
}

// Archives and unpack folders of offers that are gone would pile up run after run.
void TDrvInstallThread::RemoveStaleFiles() {
  auto kept = [](const std::vector<std::wstring>& keep, const std::wstring& name) {
    for (const std::wstring& k : keep)
      if (SameNameNoCase(k, name)) return true;
    return false;
  };
  auto sweep = [&](const std::wstring& folder, bool dirs, const std::vector<std::wstring>& keep) {
    std::wstring root = folder;
    while (!root.empty() && root.back() == L'\\') root.pop_back();
    std::vector<std::wstring> doomed;
    for (TFindFile f(root + L"\\*"); f.Found(); f.Next()) {
      if (f.IsDots() || f.IsFolder() != dirs || kept(keep, f.Name())) continue;
      doomed.push_back(root + L"\\" + f.Name());
    }
    for (const std::wstring& p : doomed) {
      Log(L"Removing what no offer needs: " + p);
      DeleteInside(root, p);
    }
  };
  sweep(SavePath, false, FKeepFiles);
  sweep(DrvUnzippedPath, true, FKeepDirs);
}

void TDrvInstallThread::ShowArchiveProgress() {
  TInstallProgress p = Snapshot();
  TInstallView* view = &FView;
  PostCoalesced(kArchiveSlot, [view, p] { view->ShowArchiveProgress(p); });
  if (FEnv.OnProgress) FEnv.OnProgress(p);
}

int TDrvInstallThread::RecheckFiles() {
  AddReportLine(L"Recheck files started: " + LocalDateTimeText());
  FTotArcCnt = static_cast<int>(FUrlList.size());
  int failures = 0;
  for (size_t n = 0; n < FUrlList.size(); ++n) {
    if (Stop()) return 0;
    TArcUrlItem& a = FUrlList[n];
    FCurrArcNum = static_cast<int>(n + 1);
    FCurrArcSize = a.FileSize;
    FCurrArcName = a.DestFn;
    FUrlDevList = a.DevNamesList;
    ShowArchiveProgress();
    std::wstring path = SavePath + a.DestFn;
    TFileStat s;
    if (a.FileStat == fsUnzipFailed) {
      s = fsUnzipFailed;
    } else if (GetFileAttributesW((path + L".part").c_str()) != INVALID_FILE_ATTRIBUTES) {
      s = fsPartialDownload;
    } else if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
      s = fsNotExists;
    } else {
      int64_t size = GetFileSizeByName(path);
      if (size == 0) {
        s = fsZeroSize;
      } else if (a.FileSize != 0 && a.FileSize != size) {
        s = fsDiffSize;
      } else if (a.FileHash.empty()) {
        s = fsGood;
      } else {
        THandle f = OpenLocked(path);
        s = f.IsValid() && SameDigest(MD5OfHandle(f.Get()), a.FileHash) ? fsGood : fsUnknown;
      }
    }
    a.FileStat = s;
    if (s != fsGood) ++failures;
    AddReportLine(L"File: " + a.DestFn + L", Size: " +
                  FormatSize(static_cast<uint32_t>(a.FileSize)) + L", status: " +
                  FileStatName(s));
  }
  int result = failures == static_cast<int>(FUrlList.size()) ? -1 : failures == 0 ? 1 : 0;
  AddReportLine(L"Recheck files finished: " + LocalDateTimeText());
  return result;
}

void TDrvInstallThread::OnDownloadProgress(uint64_t received, uint64_t total) {
  DWORD now = GetTickCount();
  if (now - FDownLastUpdTime < 100) return;
  FDownTotBytes = static_cast<int64_t>(total);
  FDownCurBytes = static_cast<int64_t>(received);
  TInstallProgress p = Snapshot();
  TInstallView* view = &FView;
  PostCoalesced(kDownloadSlot, [view, p] { view->ShowDownloadProgress(p); });
  if (FEnv.OnProgress) FEnv.OnProgress(p);
  FDownLastUpdTime = now;
}

int TDrvInstallThread::DownloadArchives() {
  FTotReqSize = 0;
  for (const TArcUrlItem& a : FUrlList)
    if (a.FileStat != fsGood) FTotReqSize += a.FileSize;
  int64_t free = FEnv.FreeSpaceMB(SavePath);
  int64_t required = RoundMB(FTotReqSize);
  if (free < required) {
    ReqDiskSpace = static_cast<int>(RoundMB(FTotReqSize - free * 1024 * 1024));
    Log(L"Downloading: Not enough space on device");
    AddReportLine(L"Not enough space on device, free: " + std::to_wstring(free) +
                  L"Mb, required: " + std::to_wstring(required) + L"Mb");
    return kInstNoSpace;
  }
  FTotArcCnt = static_cast<int>(FUrlList.size());
  for (size_t n = 0; n < FUrlList.size() && !Stop(); ++n) {
    TArcUrlItem& a = FUrlList[n];
    if (a.FileStat == fsGood) continue;
    FUrlDevList = a.DevNamesList;
    FCurrArcName = a.DestFn;
    FCurrArcNum = static_cast<int>(n + 1);
    FCurrArcSize = a.FileSize;
    FDownTotBytes = FDownCurBytes = 0;
    FDownLastUpdTime = 0;
    {
      TInstallProgress p = Snapshot();
      TInstallView* view = &FView;
      PostCoalesced(kDownloadSlot, [view, p] { view->ShowDownloadProgress(p); });
      if (FEnv.OnProgress) FEnv.OnProgress(p);
    }
    std::wstring file = SavePath + a.DestFn;
    std::wstring part = file + L".part";
    // A partial file as long as the archive or longer can never be resumed: the range would be
    // refused run after run.
    int64_t partSize = GetFileSizeByName(part);
    if (partSize >= 0 && a.FileSize > 0 && partSize >= a.FileSize) {
      Log(L"Discarding a partial download as long as the archive: " + part);
      DeleteFileW(part.c_str());
    }
    THTTPRequest req;
    req.SetReqURL(a.URL);
    req.SetReqMethod(rmGET);
    req.SetConnTimeOut(FEnv.ConnTimeOut);
    req.SetSaveToFile(true);
    req.SetFileName(file);
    req.SetProxy(FEnv.Proxy);
    // The offer's size bounds what the server may send; a size the offer did not give is
    // left to the stall window alone.
    if (a.FileSize > 0) req.SetAnnouncedSize(a.FileSize);
    req.SetOnProgress([this](THTTPRequest& r, uint64_t got, uint64_t total) {
      if (Stop()) r.SetTerminate(true);
      OnDownloadProgress(got, total);
    });
    try {
      req.RunQuery();
    } catch (const std::exception& e) {
      Log(L"Download error, url: " + a.URL + L". " + ExceptionText(e));
      continue;
    }
    if (req.ReqErrCode() > 0) {
      Log(L"Download error, url: " + a.URL + L". WinInetHTTPRequest error: " +
          std::to_wstring(req.ReqErrCode()));
      // A range the server refuses is a stale partial file: start over next time.
      if (req.HttpAnswCode() == 416) DeleteFileW(part.c_str());
    }
  }
  return kInstOk;
}

void TDrvInstallThread::OnUnpackProgress(int cur, int tot) {
  FUnpackCurPrcnt = cur;
  bool changed = tot != FUnpackTotPrcnt;
  FUnpackTotPrcnt = tot;
  DWORD now = GetTickCount();
  if (changed || now - FUnpackLastUpdTime >= 100) {
    FUnpackLastUpdTime = now;
    TInstallProgress p = Snapshot();
    TInstallView* view = &FView;
    PostCoalesced(kUnpackSlot, [view, p] { view->ShowUnpackProgress(p); });
    if (FEnv.OnProgress) FEnv.OnProgress(p);
  }
}

bool TDrvInstallThread::ExtractArchive(TArcUrlItem& a, const std::wstring& folder) {
  try {
    THandle file = OpenLocked(SavePath + a.DestFn);
    if (!file.IsValid()) RaiseLastOSError(L"CreateFileW");
    // The archive is checked again through the handle we unpack from: nothing can swap it
    // between the check and the unpacking.
    if (!a.FileHash.empty() && !SameDigest(MD5OfHandle(file.Get()), a.FileHash))
      throw EZipError("the archive no longer matches its digest");
    TFileZipSource source(file.Get());
    TZipReader reader;
    reader.OnProgress = [this](int cur, int tot) {
      OnUnpackProgress(cur, tot);
      return !Stop();
    };
    reader.Load(source);
    TFolderZipSink sink(folder);
    reader.ExtractAll(sink);
    return true;
  } catch (const EZipAbort& e) {
    Log(L"EZipAbort: " + ExceptionText(e));
  } catch (const EZipError& e) {
    Log(L"EZipError: " + ExceptionText(e));
  } catch (const EOSError& e) {
    Log(L"EOSError: " + e.Text());
  } catch (const std::bad_alloc&) {
    // An archive too big for this process's memory fails alone; the others still install.
    Log(L"std::bad_alloc: out of memory unpacking " + a.DestFn);
  } catch (const std::exception& e) {
    Log(L"std::exception: " + ExceptionText(e));
  }
  return false;
}

int TDrvInstallThread::UnpackArchives() {
  uint64_t total = 0;
  for (const TArcUrlItem& a : FUrlList) {
    if (a.FileStat != fsGood) continue;
    try {
      THandle f = OpenLocked(SavePath + a.DestFn);
      if (!f.IsValid()) continue;
      TFileZipSource source(f.Get());
      TZipReader reader;
      reader.Load(source);
      uint64_t s = reader.TotalUnpackedSize();
      total = s > UINT64_MAX - total ? UINT64_MAX : total + s;
    } catch (const EZipError& e) {
      Log(L"EZipError: " + ExceptionText(e));
    } catch (const std::exception& e) {
      // Out of memory reading a huge directory: the extraction will fail this archive alone.
      Log(L"Unpacked size unknown for " + a.DestFn + L": " + ExceptionText(e));
    }
  }
  int64_t required = total >= (1ull << 62) ? (int64_t(1) << 42)
                                            : RoundMB(static_cast<int64_t>(total));
  int64_t free = FEnv.FreeSpaceMB(SavePath);
  if (free < required) {
    ReqDiskSpace = static_cast<int>(std::min<int64_t>(required - free, INT32_MAX));
    Log(L"Unpacking: Not enough space on device");
    AddReportLine(L"Not enough space on device, free: " + std::to_wstring(free) +
                  L"Mb, required: " + std::to_wstring(required) + L"Mb");
    return kInstNoSpace;
  }
  FTotArcCnt = static_cast<int>(FUrlList.size());
  for (size_t n = 0; n < FUrlList.size(); ++n) {
    TArcUrlItem& a = FUrlList[n];
    if (a.FileStat != fsGood) continue;
    if (Stop()) {
      a.FileStat = fsUnzipFailed;
      continue;
    }
    FCurrArcName = a.DestFn;
    FCurrArcNum = static_cast<int>(n + 1);
    FCurrArcSize = a.FileSize;
    FUrlDevList = a.DevNamesList;
    FUnpackCurPrcnt = FUnpackTotPrcnt = 0;
    {
      TInstallProgress p = Snapshot();
      TInstallView* view = &FView;
      PostCoalesced(kUnpackSlot, [view, p] { view->ShowUnpackProgress(p); });
      if (FEnv.OnProgress) FEnv.OnProgress(p);
    }
    std::wstring root = DrvUnzippedPath;
    while (!root.empty() && root.back() == L'\\') root.pop_back();
    std::wstring folder = root + L"\\" + a.UnzippedDir;
    DeleteInside(root, folder);
    if (!ForceDirectories(folder)) {
      DWORD e = GetLastError();
      Log(L"Unpack folder not created: " + folder + L": " + SysErrorText(e));
      a.FileStat = fsUnzipFailed;
      continue;
    }
    if (!ExtractArchive(a, folder)) {
      a.FileStat = fsUnzipFailed;
      // Half an archive must not look like a package to install from.
      DeleteInside(root, folder);
    }
  }
  return kInstOk;
}

TRestorePointProc SystemRestorePointProc() {
  // System Restore as bound at start from the system folder (LoadModules); none when it could
  // not be bound there, which the module-load log already records.
  TSRSetRestorePointW fn = SRSetRestorePointWFunc();
  if (fn == nullptr) return nullptr;
  return [fn](const TRestorePointCall& call, TRestorePointStatus& status) {
    RESTOREPOINTINFOW info{};
    info.dwEventType = call.EventType;
    info.dwRestorePtType = call.RestorePtType;
    info.llSequenceNumber = call.SequenceNumber;
    wcsncpy(info.szDescription, call.Description.c_str(), MAX_DESC_W - 1);
    STATEMGRSTATUS st{};
    BOOL ok = fn(&info, &st);
    status.Status = ok ? 0 : st.nStatus;
    status.SequenceNumber = st.llSequenceNumber;
    return ok != FALSE;
  };
}

std::wstring RestorePointStatusText(uint32_t status) {
  switch (status) {
    case 0: return L"Call Successful.";
    case 10: return L"The function was called in safe mode.";
    case 13: return L"The sequence number is invalid.";
    case 80: return L"Pending file rename operations exist.";
    case 112: return L"System Restore is in Standby Mode because disk space is low.";
    case 1058: return L"System Restore is disabled.";
    case 1359: return L"An internal error occurred.";
    case 1460: return L"The call timed out.";
    default: return L"Unknown error";
  }
}

TRestorePointStatus TDrvInstallThread::RestorePoint(uint32_t eventType, int64_t seq,
                                                    const std::wstring& desc) {
  TRestorePointStatus status;
  if (!FEnv.RestorePoint) {
    // No System Restore on this machine: recorded as the status Windows gives when it is off.
    status.Status = 1058;
    return status;
  }
  TRestorePointCall call;
  call.EventType = eventType;
  call.RestorePtType = eventType == 100 ? 10 : 0;
  call.SequenceNumber = seq;
  call.Description = desc;
  FEnv.RestorePoint(call, status);
  return status;
}

void TDrvInstallThread::InstallDrivers() {
  FInstDevList.clear();
  TDrvList& list = *FEnv.DrvList;
  for (int i = 1; i <= list.Count(); ++i) {
    if (!IsChosen(i)) continue;
    int pos = FindUrl(list[i].URL);
    if (pos < 0) continue;
    TInstDevListItem it;
    it.IdDev = i;
    it.UrlListId = pos;
    FInstDevList.push_back(it);
  }
  AddReportLine(L"\r\nInstalling drivers");
  FTotDevCnt = static_cast<int>(FInstDevList.size());
  THelperRunOptions options;
  options.Use32 = Isx86System;
  options.DebugSwitch = FEnv.DebugSwitch;
  options.Log = [this](const std::wstring& s) { Log(s); };
  std::wstring root = DrvUnzippedPath;
  while (!root.empty() && root.back() == L'\\') root.pop_back();

  // Every package is checked before any helper runs, so that the packages without a catalog
  // can be named in one question; the files stay held against writers until the run ends.
  std::vector<std::wstring> infs(FInstDevList.size());
  std::vector<TVerifyOutcome> checks(FInstDevList.size());
  std::wstring unsignedNames;
  for (size_t k = 0; k < FInstDevList.size() && !Stop(); ++k) {
    const TInstDevListItem& it = FInstDevList[k];
    const TDrvRec& d = list[it.IdDev];
    const TArcUrlItem& a = FUrlList[static_cast<size_t>(it.UrlListId)];
    if (a.FileStat != fsGood) continue;
    std::wstring rel;
    if (NormalizeRelativePath(d.RemInfPath, rel)) infs[k] = root + L"\\" + a.UnzippedDir + L"\\" + rel;
    if (infs[k].empty() || GetFileAttributesW(infs[k].c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    checks[k] = VerifyDevice(d, infs[k]);
    if (checks[k].Verdict == TVerifyVerdict::NotSigned) unsignedNames += L"\r\n" + d.DevName;
  }
  bool allowUnsigned = FEnv.AllowUnsigned;
  if (!allowUnsigned && !unsignedNames.empty() && FEnv.ConfirmUnsigned && !Stop()) {
    // Asked on the window's thread; the worker waits for the answer or a stop (a stop is "no").
    auto confirm = FEnv.ConfirmUnsigned;
    const std::wstring names = unsignedNames.substr(2);
    allowUnsigned = Ask([confirm, names](TAnswer answer) { answer(confirm(names) ? 1 : 0); }, 0) == 1;
    Log(std::wstring(L"Packages without a catalog: ") + (allowUnsigned ? L"installed" : L"refused") +
        L" by the user");
  }

  for (size_t k = 0; k < FInstDevList.size(); ++k) {
    // A cancel waits for the device under way, then stops before the next one.
    if (Stop()) break;
    TInstDevListItem& it = FInstDevList[k];
    const TDrvRec& d = list[it.IdDev];
    const TArcUrlItem& a = FUrlList[static_cast<size_t>(it.UrlListId)];
    if (a.FileStat != fsGood) continue;
    it.Done = true;
    const std::wstring& inf = infs[k];
    if (inf.empty() || GetFileAttributesW(inf.c_str()) == INVALID_FILE_ATTRIBUTES) {
      it.ECode = kInfNotFoundCode;
      it.EText = kInfNotFoundText;
      RecordHelperOutcome(FEnv.Installed, d, it.ECode, it.EText);
      Log(L"Source inf file not found: " + (inf.empty() ? d.RemInfPath : inf));
      std::wstring uid = d.DeviceUID, name = d.DevName, text = it.EText;
      TInstallView* view = &FView;
      PostOrdered([=] { view->ShowDeviceResult(uid, name, kInfNotFoundCode, text, false); });
      continue;
    }
    const TVerifyOutcome& check = checks[k];
    bool unsignedAllowed = check.Verdict == TVerifyVerdict::NotSigned && allowUnsigned;
    if (!check.Verified() && !unsignedAllowed) {
      // Refused: the helper never sees this package.
      it.Verdict = check.Verdict;
      it.ECode = kNotVerifiedCode;
      it.EText = NotVerifiedText(check.Verdict);
      RecordHelperOutcome(FEnv.Installed, d, it.ECode, it.EText);
      Log(L"Not verified: " + d.DeviceUID + L": " + VerdictReason(check.Verdict) + L" (" +
          check.Detail + L")");
      AddReportLine(L"DevInst: " + d.DeviceUID + L", RemIdDrv: " + d.RemIDDrv +
                    L", NeedReboot: 0, InstResult: " + it.EText);
      std::wstring uid = d.DeviceUID, name = d.DevName, text = it.EText;
      TInstallView* view = &FView;
      PostOrdered([=] { view->ShowDeviceResult(uid, name, kNotVerifiedCode, text, false); });
      continue;
    }
    it.Signer = check.Signer;
    FCurrDevName = d.DevName;
    FCurrDevNum = static_cast<int>(k + 1);
    FCurrArcName = a.DestFn;
    FCurrArcSize = a.FileSize;
    {
      TInstallProgress p = Snapshot();
      TInstallView* view = &FView;
      PostCoalesced(kInstallSlot, [view, p] { view->ShowInstallProgress(p); });
      if (FEnv.OnProgress) FEnv.OnProgress(p);
    }
    FEnv.Pause(1300);
    checks[k].LetGoOfInf();
    THelperOutcome o = RunHelper(FHelpers, d.RemHWID, inf, options);
    if (o.NeedReboot) PcNeedReboot = true;
    it.ECode = o.Code;
    it.EText = o.Text;
    it.SuccInst = o.Success();
    RecordHelperOutcome(FEnv.Installed, d, o.Code, o.Text);
    AddReportLine(L"DevInst: " + d.DeviceUID + L", RemIdDrv: " + d.RemIDDrv +
                  L", NeedReboot: " + (o.NeedReboot ? L"1" : L"0") + L", InstResult: " + o.Text);
    if (unsignedAllowed) AddReportLine(L"  Signer: none (not signed, installed by consent)");
    else if (!check.Signer.empty()) AddReportLine(L"  Signer: " + check.Signer);
    std::wstring uid = d.DeviceUID, name = d.DevName, text = o.Text;
    uint32_t code = o.Code;
    bool reboot = o.NeedReboot;
    TInstallView* view = &FView;
    // Every device's outcome arrives, in order.
    PostOrdered([=] { view->ShowDeviceResult(uid, name, code, text, reboot); });
  }
}

TVerifyOutcome TDrvInstallThread::VerifyDevice(const TDrvRec& d, const std::wstring& inf) {
  TVerifyRequest r;
  r.InfPath = inf;
  r.HardwareId = d.RemHWID;
  r.DeviceIds = SplitIds(d.HardwareID);
  for (const std::wstring& id : SplitIds(d.CompatibleIDS)) r.DeviceIds.push_back(id);
  r.Target = SystemInfTarget();
  if (Isx86System) r.Target.Arch = L"x86";
  else if (r.Target.Arch == L"x86") r.Target.Arch = L"amd64";
  r.OfferDate = d.nDriverDate;
  r.OfferVersion = d.nDriverVersion;
  r.CheckNewer = !FEnv.AllowOlder;
  r.InstalledDate = d.DriverDate;
  r.InstalledVersion = d.DriverVersion;
  try {
    TVerifyOutcome o = FEnv.Verify ? FEnv.Verify(r) : VerifyPackage(r);
    Log(L"Verify " + d.DeviceUID + L": " + VerdictReason(o.Verdict) +
        (o.Verified() ? L", signer: " + o.Signer : L" (" + o.Detail + L")"));
    return o;
  } catch (const std::exception& e) {
    // A check that fails to run proves nothing: the package is refused.
    Log(L"Verify " + d.DeviceUID + L" failed: " + ExceptionText(e));
    TVerifyOutcome o;
    o.Verdict = TVerifyVerdict::FileChanged;
    o.Detail = ExceptionText(e);
    return o;
  }
}

}  // namespace zel
