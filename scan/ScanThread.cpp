#include "scan/ScanThread.h"

#include "core/text/LocalStamp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>

#include "core/DebugLog.h"
#include "core/FileUtil.h"
#include "core/text/Convert.h"
#include "scan/AnswerMerge.h"
#include "scan/HiddenOffers.h"
#include "service/RequestMessages.h"
#include "service/formats/ApiUrl.h"
#include "service/formats/Base64.h"

namespace zel {
namespace {

constexpr int kSilentAttempts = 10;
constexpr DWORD kSilentPauseMs = 5000;
constexpr int kMinDeviceStepMs = 15;
constexpr int kDefaultListDays = 30;

const wchar_t kClass[] = L"TScanThread";

}  // namespace

int ProgressClock() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return t.wMinute * 100000 + t.wSecond * 1000 + t.wMilliseconds;
}

int ProgressPercent(int done, int total) {
  if (total == 0) return 0;
  // nearbyint rounds half to even in the default rounding mode.
  return static_cast<int>(std::nearbyint(static_cast<double>(done) / total * 100.0));
}


TDateTime LocalNowDateTime() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  FILETIME ft;
  SystemTimeToFileTime(&t, &ft);
  ULARGE_INTEGER v;
  v.LowPart = ft.dwLowDateTime;
  v.HighPart = ft.dwHighDateTime;
  // FILETIME counts 100 ns from 1601-01-01; 1899-12-30 is 109205 days later.
  return static_cast<double>(v.QuadPart) / 864000000000.0 - 109205.0;
}

TScanThread::TScanThread(TScanEnv env, TScanView& view)
    : FEnv(std::move(env)), FSettings(*FEnv.Settings), FView(view), FDevListView(&view.DevListView()) {
  // A window closing during the pause between silent attempts must not wait the pause out.
  if (!FEnv.Pause) FEnv.Pause = [this](DWORD ms) { SleepUnlessStopped(ms); };
  if (!FEnv.Send) {
    TScanEnv* e = &FEnv;
    const TSettings* settings = &FSettings;
    FEnv.Send = [e, settings](const std::wstring& request, bool silent, std::wstring& answer,
                              TErrInfo& info) {
      TPacketEnv packet = e->Packet;
      packet.Proxy = ProxyFromSettings(*settings);
      ClientDataSend(packet, ApiUrlInputsFrom(*settings, *e->Vars, e->Store), kApiKindScan,
                     request, silent, answer, info);
    };
  }
}

void TScanThread::Log(const std::wstring& text) { DebugLog(L"  " + std::wstring(kClass) + text); }

void TScanThread::Execute() {
  Success = false;
  ErrCode = 0;
  ErrLevel = L"0";
  BuildDevList();
  ErrLevel = L"10";
  FSettings.tDrivers = FEnv.DrvList->Count();
  DebugLog(std::wstring(kClass) + L" Driver count=" + std::to_wstring(FEnv.DrvList->Count()) +
           L" GUID Count=" + std::to_wstring(FEnv.GuidList->Count()));
  if (ThreadAct == kCalcCount || ThreadAct == kBuildDevList) {
    ErrLevel = L"11";
    Success = true;
    return;
  }
  ErrLevel = L"12";
  ResetScanView();
  Log(L" Start system update");
  ErrLevel = L"13";
  if (Terminated()) return;
  Fillts5sgGuidList();
  ErrLevel = L"14";
  if (Terminated()) return;
  SendScanRequest();
  // A scan stopped before any answer was read has not succeeded, whatever ErrCode says.
  Success = ErrCode == 0 && !Terminated();
}

void TScanThread::BuildDevList() {
  // The enumeration polls the view for a stop; a stop request of the worker counts too. The
  // pictures go over in order (the class records point at them); a window that is going away
  // has dropped its posts, and the pictures then go with them.
  class TStopAware : public TDevListView {
   public:
    TStopAware(TScanThread& owner, TDevListView& inner) : FOwner(owner), FInner(inner) {}
    void SetClassImageList(TImageList list) override {
      auto held = std::make_shared<TImageList>(std::move(list));
      TDevListView* inner = &FInner;
      FOwner.PostOrdered([inner, held] { inner->SetClassImageList(std::move(*held)); });
    }
    void AddClassIcon(TIcon icon) override {
      auto held = std::make_shared<TIcon>(std::move(icon));
      TDevListView* inner = &FInner;
      FOwner.PostOrdered([inner, held] { inner->AddClassIcon(std::move(*held)); });
    }
    bool StopRequested() override { return FOwner.Terminated() || FInner.StopRequested(); }

   private:
    TScanThread& FOwner;
    TDevListView& FInner;
  };
  TStopAware view(*this, *FDevListView);
  zel::BuildDevList(*FEnv.DrvList, *FEnv.GuidList, ErrLevel, view);
}

// Progress goes under one slot: between two paints only the latest counts reach the page.
constexpr int kProgressSlot = 1;

void TScanThread::ResetScanView() {
  TScanView* view = &FView;
  PostOrdered([view] { view->ResetScanView(view->Text(L"strrsInitScan") + L"..."); });
  tTotProg = 0;
  cTotProg = 0;
  ShowScanProgress();
}

void TScanThread::ShowScanProgress() {
  TScanView* view = &FView;
  const int cur = ProgressPercent(cCurProg, tCurProg), tot = ProgressPercent(cTotProg, tTotProg);
  const bool showCount = tTotProg != 0;
  const int count = cCurProg;
  PostCoalesced(kProgressSlot, [view, cur, tot, showCount, count] {
    view->ShowScanProgress(cur, tot, showCount, count);
  });
}

void TScanThread::ShowStatusText() {
  TScanView* view = &FView;
  const std::wstring text = RowText;
  PostOrdered([view, text] { view->ShowStatusText(text); });
}

void TScanThread::Fillts5sgGuidList() {
  const TDrvList& devices = *FEnv.DrvList;
  const TGUIDList& classes = *FEnv.GuidList;
  tTotProg = devices.Count();
  cTotProg = tCurProg = cCurProg = 0;
  for (int i = 1; i <= classes.Count(); ++i) {
    tCurProg = classes[i].DrvCount;
    cCurProg = 0;
    RowText = classes[i].ClassName;
    CurIDGUID = i;
    {
      TScanView* view = &FView;
      const int pos = CurIDGUID;
      const std::wstring name = RowText;
      // Every row must arrive, in order, before the counts that follow it.
      PostOrdered([view, pos, name] { view->AddClassRow(pos, name, name + L":"); });
    }
    for (int j = 1; j <= devices.Count(); ++j) {
      if (devices[j].ClassName != classes[i].ClassName) continue;
      ++cTotProg;
      ++cCurProg;
      int t1 = ProgressClock();
      ShowScanProgress();
      // The post returns at once, where the screen's own update used to take a few
      // milliseconds: each device takes its full step, so the page still visibly counts.
      int spent = ProgressClock() - t1;
      if (FEnv.PaceProgress && spent >= 0 && spent < kMinDeviceStepMs) {
        if (SleepUnlessStopped(static_cast<DWORD>(kMinDeviceStepMs - spent))) return;
      }
    }
  }
}

std::wstring TScanThread::BuildRequest() {
  ErrLevel = L"17";
  std::wstring request =
      L"<userreq>\r\n" + BuildReqHeader(*FEnv.SysInfo, *FEnv.Vars, FSettings, FEnv.Store,
                                         FEnv.IfaceLang, FEnv.FirstRun, true);
  ErrLevel = L"18";
  request += BuildReqDevList(*FEnv.DrvList, FEnv.Installed, FEnv.Vars->InstRepFile) +
             L"</userreq>\r\n";
  ErrLevel = L"19";
  return request;
}

void TScanThread::SendScanRequest() {
  {
    TScanView* view = &FView;
    PostOrdered([view] {
      view->StartBusyProgress();
      // The language store belongs to the main thread, like every other screen call.
      view->ShowStatusText(view->Text(L"strrsSearchingDriver") + L"...");
    });
  }
  ErrLevel = L"15";
  Log(L" Generating packet to send");
  Log(L"   Packet header");
  Log(L"   Packet OS: " + FEnv.SysInfo->WindowsTypeEx.Abbr);
  Log(L"   Packet Partner: " + FSettings.Partner);
  Log(L"   Packet DrvCount: " + std::to_wstring(FEnv.DrvList->Count()));
  std::wstring request = BuildRequest();
  if (Terminated()) return;
  Log(L" Pack ready to send. Sending...");
  if (IsDebugMode()) WriteTextFile(FEnv.Vars->PTmpDir + L"zel_outdata.log", request);

  ErrLevel = L"20";
  FServAnsw.clear();
  TErrInfo info;
  Attempts = 0;
  while (!(!FServAnsw.empty() && info.HttpCode == 200)) {
    ++Attempts;
    if (Terminated()) {
      Log(L" ClientDataSend loop was terminated, step: " + std::to_wstring(Attempts));
      return;
    }
    FEnv.Send(request, SilentScan, FServAnsw, info);
    if (info.ServiceFault) {
      // The service answered with something unusable: asking again would not mend it.
      ErrCode_i = info.ErrCode;
      ErrMsg_i = info.Detail;
      ErrCode = kErrCodeServiceFault;
      ErrMsg = info.Detail;
      Log(L" Unusable answer: " + info.Detail);
      return;
    }
    if (!FServAnsw.empty() && info.HttpCode == 200) {
      // A failed attempt before this one may have left its code behind; this answer counts.
      ErrCode = 0;
      break;
    }
    ErrCode_i = info.ErrCode;
    ErrMsg_i = info.ErrMsg;
    if (ErrCode_i == 0) ErrCode = 9;
    ErrMsg = L"Network error - " + std::to_wstring(ErrCode_i);
    ErrMsgFull = L"Error code: " + std::to_wstring(ErrCode_i) + L" Details: " + kClass +
                 L" NetAvail: HTTP request Error: " + std::to_wstring(ErrCode_i) + L"-" +
                 ErrMsg_i + L", step: " + std::to_wstring(Attempts);
    Log(L" " + ErrMsgFull);
    if (!SilentScan) {
      ShowInternetErrorPrompt();
      if (Terminated()) return;
    } else if (Attempts < kSilentAttempts) {
      FEnv.Pause(kSilentPauseMs);
      // A stop that came during the exchange or the pause ends the loop at its top, where
      // the attempt is logged.
      continue;
    } else {
      ErrCode = 9;
      ErrMsg = L"Internet error.";
      Terminate();
    }
    if (Terminated()) return;
  }
  FSettings.LastScanSendDatei = LocalNowDateTime();
  if (ErrCode > 0 || Terminated()) return;
  MergeAnswer();
}

void TScanThread::MergeAnswer() {
  Log(L" Parsing server answer");
  ServerAnswHeader = TServerAnswHeader();
  ProcessServerAnswHeader(FServAnsw, ServerAnswHeader, [](const std::wstring& line) { DebugLog(line); });
  if (ServerAnswHeader.iDevUIDsExpire != 0) FEnv.Store.WriteFlag(L"dage", ServerAnswHeader.iDevUIDsExpire);
  ErrCode = ServerAnswHeader.ErrCode;
  ErrMsg = ServerAnswHeader.ErrMsg;
  ApiIntErrCode = ServerAnswHeader.ApiIntErrCode;
  ErrLevel = L"24";

  int days = FEnv.Store.ReadFlag(L"dage");
  if (days < 0) days = kDefaultListDays;
  RegList1_DeleteOldItems(FEnv.Installed, days);
  std::vector<std::wstring> available;
  RegList1_GetAvailableDevUID(FEnv.Installed, available);
  if (IsDebugMode()) {
    std::wstring text;
    for (const std::wstring& row : available) text += row + L"\r\n";
    WriteTextFile(FEnv.Vars->PTmpDir + L"tmplist_BuildDevList.txt", text);
  }

  TDrvList& devices = *FEnv.DrvList;
  // A service error keeps the offers of the previous scan on screen; everything else (the
  // aging of the installed-device rows, the busy gauge, the level reached) runs as always.
  for (int i = 1; ErrCode == 0 && i <= devices.Count(); ++i) {
    TDrvRec& d = devices[i];
    d.nDriverDate.clear();
    d.nProviderName.clear();
    d.nDriverVersion.clear();
    d.FriendlynDriverDate.clear();
    d.RemIDDrv.clear();
    d.RemHWID.clear();
    d.RemDrvRank.clear();
    d.RemShowOrder.clear();
    d.RemInstOrder.clear();
    d.RemInfPath.clear();
    d.RemInfSection.clear();
    d.URL.clear();
  }
  ErrLevel = L"25";
  int faults = 0;
  int items = MergeAnswerItems(FServAnsw, devices, *FEnv.GuidList, FSettings, &faults);
  ErrLevel = L"26";
  // Values that did not fit were skipped and logged; the rest is used, the fault reported.
  faults += ServerAnswHeader.Faults;
  if (faults > 0 && ErrCode <= 0) {
    ErrCode = kErrCodeServiceFault;
    ErrMsg = L"The service's answer held " + std::to_wstring(faults) + L" unusable value(s)";
  }
  // Hidden offers stay on their records for the results page but count as nothing offered.
  const int hidden = MarkHiddenOffers(devices, THiddenOffers(FEnv.Store));
  FSettings.odDrivers = std::max(0, items - hidden);
  if (ErrCode == 0) FSettings.udDrivers = devices.Count() - items;
  {
    TScanView* view = &FView;
    PostOrdered([view] { view->StopBusyProgress(); });
  }
  ErrLevel = L"27";
}

void TScanThread::ShowInternetErrorPrompt() {
  // The window answers when the user has; a stop request (the program ending) ends the wait
  // as a Cancel would, without the support page.
  TScanView* view = &FView;
  const std::wstring question = L"strrsNeedInternet";
  const int answer = Ask(
      [view, question](TAnswer done) {
        view->AskRetryLater(view->Text(question), [done](bool retry) { done(retry ? 1 : 0); });
      },
      -1);
  if (FEnv.Store.ReadFlagStr(L"firstnoinet").empty())
    FEnv.Store.WriteFlagStr(L"firstnoinet", LocalDateTimeText() + L" " + FEnv.Vars->UTimeZone);
  // Retry tries again at once; a stop ends the loop at its top.
  if (answer != 0) return;
  {
    std::string em = Base64Encode(WideToAnsi(ErrMsg_i));
    const std::wstring url = InternetProblemURL(ApiUrlInputsFrom(FSettings, *FEnv.Vars, FEnv.Store), ErrCode_i,
                                                FEnv.FirstRun, em);
    PostOrdered([view, url] {
      view->OpenURL(url);
      view->StopBusyProgress();
    });
  }
  ErrCode = 9;
  ErrMsg = L"Internet error.";
  Terminate();
}

void TScanThread::ApplyOutcome() {
  // Only what the scan found goes back: the rest of the caller's settings may have changed
  // meanwhile (the settings page), and those changes stay.
  TSettings& s = *FEnv.Settings;
  s.tDrivers = FSettings.tDrivers;
  if (ThreadAct == kCalcCount || ThreadAct == kBuildDevList) return;
  s.LastScanSendDatei = FSettings.LastScanSendDatei;
  s.odDrivers = FSettings.odDrivers;
  s.udDrivers = FSettings.udDrivers;
  s.IsSysUpdated = FSettings.IsSysUpdated;
}

TWorkerOutcome TScanThread::Outcome() const {
  TWorkerOutcome o;
  o.Step = ErrLevel;
  o.Code = ErrCode;
  if (!FatalError.empty()) {
    o.Kind = TWorkerOutcome::TKind::Raised;
    o.Detail = FatalError;
  } else if (Terminated() && ErrCode != 9) {
    o.Kind = TWorkerOutcome::TKind::Stopped;
  } else if (ErrCode != 0) {
    o.Kind = TWorkerOutcome::TKind::Failed;
    o.Detail = ErrMsg;
  } else {
    o.Kind = TWorkerOutcome::TKind::Done;
  }
  return o;
}

}  // namespace zel
