// The install run: its steps, the report, the execution state and the outcome.
#include "install/InstallThread.h"

#include <exception>

#include "core/DebugLog.h"
#include "core/FileUtil.h"
#include "core/text/Convert.h"
#include "core/text/LocalStamp.h"
#include "core/win/Elevation.h"
#include "core/win/Error.h"
#include "core/win/File.h"
#include "core/win/SafeFile.h"
#include "install/InstallFiles.h"

namespace zel {
namespace {

// Keeps Windows awake for the life of the run, on every way out.
class TAwakeGuard {
 public:
  explicit TAwakeGuard(const std::function<void(const std::wstring&)>& log) : FLog(log) {
    FPrevious = SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    if (FPrevious == 0) {
      DWORD e = GetLastError();
      FLog(L"Error disabling sleep mode with SetThreadExecutionState() code: " +
           std::to_wstring(e) + L" - " + SysErrorText(e));
    }
  }
  ~TAwakeGuard() {
    if (FPrevious != 0 && SetThreadExecutionState(FPrevious) == 0) {
      DWORD e = GetLastError();
      FLog(L"Restore process sleep mode error with SetThreadExecutionState() code: " +
           std::to_wstring(e) + L" - " + SysErrorText(e));
    }
  }
  TAwakeGuard(const TAwakeGuard&) = delete;
  TAwakeGuard& operator=(const TAwakeGuard&) = delete;

 private:
  const std::function<void(const std::wstring&)>& FLog;
  EXECUTION_STATE FPrevious = 0;
};

}  // namespace

const wchar_t* FileStatName(TFileStat s) {
  static const wchar_t* const kNames[] = {L"fsGood",           L"fsNotExists",   L"fsPartialDownload",
                                          L"fsDiffSize",       L"fsDiffHash",    L"fsZeroSize",
                                          L"fsUnzipFailed",    L"fsDestDirNotExists", L"fsUnknown"};
  return s <= fsUnknown ? kNames[s] : L"fsUnknown";
}

TDrvInstallThread::TDrvInstallThread(TInstallEnv env, TInstallView& view)
    : FEnv(std::move(env)), FView(view) {
  FReportFile = FEnv.Vars->InstRepFile;
  FElevated = FEnv.Elevated && FEnv.Elevated();
  std::wstring binUtils = HelperFolder(*FEnv.Vars);
  if (FElevated) {
    FWorkRoot = FEnv.Vars->WorkDir;
    FRootLock.reset(new TWorkRootLock(FWorkRoot));
    if (!FRootLock->Held()) RaiseOSError(L"WaitForSingleObject", WAIT_TIMEOUT);
    TWorkRootResult root = PrepareWorkRoot(FWorkRoot, FEnv.RootSecurity);
    if (root.Recreated) Log(L"Work folder made anew: " + FWorkRoot);
    for (const std::wstring& p : root.Removed) Log(L"Not ours, removed: " + p);
    if (!root.Ok) {
      Log(L"Work folder not usable: " + root.Why);
      RaiseOSError(L"PrepareWorkRoot", ERROR_ACCESS_DENIED);
    }
    binUtils = HelperFolder(*FEnv.Vars, true);
  }
  ReadReport();
  FHelpers = WriteHelpers(binUtils, FEnv.Devput32Name, FEnv.Devput64Name, FEnv.HelperBytes);
}

void TDrvInstallThread::ReadReport() {
  if (FReportFile.empty()) return;
  // The user's folder: an elevated run reads only what a checked handle shows.
  THandle f = FElevated ? OpenChecked(FEnv.Vars->PTmpDir, FReportFile, GENERIC_READ,
                                      FILE_SHARE_READ, TCheckedKind::File)
                        : THandle(CreateFileW(FReportFile.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                              nullptr, OPEN_EXISTING, 0, nullptr));
  if (!f.IsValid()) return;
  // A line per device installed; a report this large was not written by our helper.
  constexpr uint64_t kMaxInstallReportBytes = 4u << 20;
  std::string bytes;
  if (ReadWhole(f.Get(), kMaxInstallReportBytes, bytes) != TReadWhole::Ok) return;
  std::wstring text = AnsiToWide(bytes);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L"\r\n", start);
    if (end == std::wstring::npos) end = text.size();
    FInstReport.push_back(text.substr(start, end - start));
    start = end + 2;
  }
}

void TDrvInstallThread::Log(const std::wstring& text) const {
  DebugLog(L"  TDrvInstallThread " + text);
}

void TDrvInstallThread::WriteReport(const std::string& bytes) {
  auto write = [&](THandle f, const std::wstring& path, const std::wstring& why) {
    DWORD written = 0;
    if (!f.IsValid() ||
        !WriteFile(f.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
      Log(L"Install report not written: " + path + L" " +
          (why.empty() ? SysErrorText(GetLastError()) : why));
  };
  if (!FElevated) {
    write(THandle(CreateFileW(FReportFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr)),
          FReportFile, L"");
    return;
  }
  // The user reads the report in the user's own folder, which the user may have filled with
  // links: it is written only through a new file checked to be where it should be. Our copy
  // stays in the work folder.
  std::wstring why;
  ForceFoldersChecked(FEnv.Vars->TmpDir, FEnv.Vars->PTmpDir, &why);
  write(CreateChecked(FEnv.Vars->PTmpDir, FReportFile, GENERIC_WRITE, 0, &why), FReportFile, why);
  why.clear();
  const std::wstring own = FWorkRoot + L"instreport.txt";
  write(CreateChecked(FWorkRoot, own, GENERIC_WRITE, 0, &why), own, why);
}

void TDrvInstallThread::AddReportLine(const std::wstring& line) {
  FInstReport.push_back(line);
  if (FReportFile.empty()) return;
  std::wstring text;
  for (const std::wstring& l : FInstReport) text += l + L"\r\n";
  // Written whole after every line, so the file is current even if the run dies.
  WriteReport(WideToAnsi(text));
}

void TDrvInstallThread::LogCancelButton() {
  AddReportLine(L"Cancel button pushed: " + LocalDateTimeText());
}

TInstallProgress TDrvInstallThread::Snapshot() const {
  TInstallProgress p;
  p.Step = FCurStep;
  p.ArcNum = FCurrArcNum;
  p.TotArcCnt = FTotArcCnt;
  p.ArcName = FCurrArcName;
  p.ArcSize = FCurrArcSize;
  p.DevNames = FUrlDevList;
  p.DownCurBytes = FDownCurBytes;
  p.DownTotBytes = FDownTotBytes;
  p.TotReqSize = FTotReqSize;
  p.UnpackCurPrcnt = FUnpackCurPrcnt;
  p.UnpackTotPrcnt = FUnpackTotPrcnt;
  p.DevNum = FCurrDevNum;
  p.TotDevCnt = FTotDevCnt;
  p.DevName = FCurrDevName;
  return p;
}

int TDrvInstallThread::FindSingleDevice() const {
  if (SingleInstallUID.empty()) return 0;
  return FindDrvIndex(*FEnv.DrvList, SingleInstallUID);
}

void TDrvInstallThread::MarkChosenDevices() {
  const TDrvList& list = *FEnv.DrvList;
  THiddenOffers hidden(FEnv.Store);
  FChosen.assign(static_cast<size_t>(list.Count()) + 1, false);
  for (int i = 1; i <= list.Count(); ++i) {
    const TDrvRec& d = list[i];
    if (d.nDriverDate.empty()) continue;
    FChosen[static_cast<size_t>(i)] =
        FSingInstDrvId > 0 ? i == FSingInstDrvId : !(d.Hidden || hidden.IsHidden(d));
  }
}

bool TDrvInstallThread::IsChosen(int index) const {
  return index >= 1 && static_cast<size_t>(index) < FChosen.size() &&
         FChosen[static_cast<size_t>(index)];
}

void TDrvInstallThread::Execute() {
  std::function<void(const std::wstring&)> log = [this](const std::wstring& s) { Log(s); };
  TAwakeGuard awake(log);
  try {
    Run();
  } catch (const EOSError& e) {
    ErrCode = kInstFault;
    ErrMsg = e.Text();
  } catch (const std::exception& e) {
    ErrCode = kInstFault;
    ErrMsg = Utf8ToWide(e.what());
  } catch (...) {
    ErrCode = kInstFault;
    ErrMsg = L"unexpected failure";
  }
  if (ErrCode == kInstFault) {
    Log(L"Install run failed at step " + ErrLevel + L": " + ErrMsg);
    AddReportLine(L"Install failed: " + ErrMsg);
  }
  // A stopped run may end with ErrCode still 0: it has not succeeded.
  Cancelled = Cancelled || Terminated();
  Success = ErrCode == kInstOk && !Cancelled;
}

void TDrvInstallThread::Run() {
  ErrLevel = L"1";
  TInstallView* view = &FView;
  PostOrdered([view] { view->EnableCancel(); });
  Success = false;
  FCurStep = 1;
  PostOrdered([view] {
    view->ShowStepTitle(1);
    view->ResetProgressTexts();
  });

  FSingInstDrvId = FindSingleDevice();
  MarkChosenDevices();
  if (!SingleInstallUID.empty() && FSingInstDrvId == 0) {
    ErrCode = kInstNoSuchDevice;
    return;
  }
  if (SavePath.empty()) {
    ErrCode = kInstNoSaveDir;
    return;
  }
  if (FElevated) {
    SavePath = FWorkRoot + L"drivers\\";
    DrvUnzippedPath = SavePath + L"unzip\\";
  }
  if (!ForceDirectories(SavePath) || !ForceDirectories(DrvUnzippedPath)) {
    ErrCode = kInstSaveDirFailed;
    return;
  }
  ErrLevel = L"2";
  BuildUrlList();
  // A list cut short by a stop would make every cached file look stale.
  if (Stop()) return;
  RemoveStaleFiles();

  AddReportLine(L"\r\nCheck existed files");
  RecheckFiles();
  if (Stop()) return;
  ErrLevel = L"3";
  ErrCode = DownloadArchives();
  if (ErrCode > 0 || Stop()) return;

  AddReportLine(L"\r\nCheck downloaded files");
  int r = RecheckFiles();
  if (Stop()) return;
  if (r == -1) {
    ErrCode = kInstNoneGood;
    return;
  }
  if (r == 0) ErrCode = kInstSomeFailed;

  ErrLevel = L"4";
  FCurStep = 2;
  PostOrdered([view] { view->ShowStepTitle(2); });
  int unpack = UnpackArchives();
  if (unpack == kInstNoSpace) {
    // Installing from folders that were not unpacked would use whatever an earlier run left.
    ErrCode = kInstNoSpace;
    return;
  }
  if (Stop()) {
    AddReportLine(L"Check unpacked files");
    return;
  }
  ErrCode = kInstOk;
  AddReportLine(L"\r\nCheck unpacked files");
  r = RecheckFiles();
  if (r == -1) {
    ErrCode = kInstNoneGood;
    return;
  }
  if (r == 0) ErrCode = kInstSomeFailed;
  if (Stop()) return;

  ErrLevel = L"5";
  PostOrdered([view] { view->DisableCancel(); });
  FCurStep = 3;
  PostOrdered([view] {
    view->ShowStepTitle(3);
    view->StartGaugeAnimation();
    view->ShowRestorePointText();
  });
  TRestorePointStatus begin = RestorePoint(100, 0, L"Install driver updates: " + LocalDateTimeText());
  PostOrdered([view] { view->StopGaugeAnimation(); });
  Log(L"BeginRestore SRSetRestorePointW error code: " + RestorePointStatusText(begin.Status) +
      L"(" + std::to_wstring(begin.Status) + L")");
  AddReportLine(L"\r\nSysRestPoint Start code: " + std::to_wstring(begin.Status));

  // The restore point is ended whatever happens while installing.
  struct TEndRestore {
    TDrvInstallThread* T;
    int64_t Seq;
    ~TEndRestore() {
      try {
        TRestorePointStatus end = T->RestorePoint(101, Seq, L"");
        T->Log(L"EndRestore SRSetRestorePointW sequnce number: " + std::to_wstring(Seq) +
               L" error code: " + RestorePointStatusText(end.Status) + L"(" +
               std::to_wstring(end.Status) + L")");
        T->AddReportLine(L"\r\nSysRestPoint End code: " + std::to_wstring(end.Status));
      } catch (...) {
      }
    }
  } endRestore{this, begin.SequenceNumber};

  InstallDrivers();
  PostOrdered([view] { view->EnableCancel(); });
  FailInstDevNames = GetFailedDevNames();
  FailedDevices.clear();
  for (const TInstDevListItem& it : FInstDevList)
    if (it.Done && !it.SuccInst)
      FailedDevices.push_back({(*FEnv.DrvList)[it.IdDev].DevName,
                               it.Verdict == TVerifyVerdict::Verified ? L"" : VerdictReason(it.Verdict),
                               VerdictTextId(it.Verdict)});
}

std::wstring TDrvInstallThread::GetFailedDevNames() const {
  std::wstring out;
  for (const TInstDevListItem& it : FInstDevList)
    if (FUrlList[static_cast<size_t>(it.UrlListId)].FileStat != fsGood)
      out += L"\r\n" + (*FEnv.DrvList)[it.IdDev].DevName;
  if (!out.empty()) out += L"\r\n\r\n";
  return out;
}

std::wstring FailedDeviceLines(const std::vector<TFailedDevice>& devices,
                               const TTextLookup& text) {
  std::wstring out;
  for (const TFailedDevice& d : devices) {
    if (!out.empty()) out += L"\r\n";
    out += d.DevName;
    std::wstring reason = text && !d.ReasonId.empty() ? text(d.ReasonId) : d.Reason;
    if (!reason.empty()) out += L" (" + reason + L")";
  }
  return out;
}

TInstallMessage InstallOutcomeMessage(const TDrvInstallThread& t, const TTextLookup& text) {
  TInstallMessage m;
  switch (t.ErrCode) {
    case kInstOk:
      if (t.Cancelled) return m;
      if (!t.FailedDevices.empty()) {
        // The failures first: the restart prompt may end the program.
        m = {TInstallMessageKind::Error, L"strrsInstSomeFailed", L"[DEVNAMES]",
             FailedDeviceLines(t.FailedDevices, text)};
        m.ThenRebootPrompt = t.PcNeedReboot;
      } else if (t.PcNeedReboot) {
        m.Kind = TInstallMessageKind::RebootPrompt;
        m.TextId = L"strrsNeedRebootDialog";
      } else {
        m.Kind = TInstallMessageKind::Info;
        m.TextId = L"strrsDrvInstallComplete";
      }
      return m;
    case kInstNoSpace:
      m = {TInstallMessageKind::Error, L"strrsNoFreeSpace", L"[REQSIZE]",
           std::to_wstring(t.ReqDiskSpace)};
      return m;
    case kInstNoneGood:
      m = {TInstallMessageKind::Error, L"strrsInstCancelFull", L"", L""};
      return m;
    case kInstSomeFailed: {
      // Devices whose archive failed, then those whose own install failed.
      std::wstring names = t.FailInstDevNames;
      std::wstring helperFailed = FailedDeviceLines(t.FailedDevices, text);
      if (!helperFailed.empty()) {
        while (names.size() >= 2 && names.compare(names.size() - 2, 2, L"\r\n") == 0)
          names.resize(names.size() - 2);
        names += L"\r\n" + helperFailed + L"\r\n\r\n";
      }
      m = {TInstallMessageKind::Error, L"strrsInstCancelPartial", L"[DEVNAMES]", names};
      m.ThenRebootPrompt = t.PcNeedReboot && !t.Cancelled;
      return m;
    }
    default:
      m = {TInstallMessageKind::Error, L"strrsUnknownErrorEx", L"[CODE]",
           std::to_wstring(t.ErrCode) + (t.ErrMsg.empty() ? L"" : L": " + t.ErrMsg)};
      return m;
  }
}

std::wstring FormatSize(uint32_t b, const std::wstring& kb, const std::wstring& mb) {
  if (b <= 1024) return std::to_wstring(b) + L" B";
  double v = b <= 1048576 ? b / 1024.0 : b / 1024.0 / 1024.0;
  long tenths = static_cast<long>(v * 10 + 0.5);
  std::wstring num = std::to_wstring(tenths / 10);
  if (tenths % 10 != 0) {
    wchar_t sep[8] = L".";
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, sep, 8);
    num += sep + std::to_wstring(tenths % 10);
  }
  return num + L" " + (b <= 1048576 ? kb : mb);
}

}  // namespace zel
