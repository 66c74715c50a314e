#pragma once
// The scan worker: the inventory, then (for a full scan) the class progress pass, the request
// to the driver service with its retries, and the answer merged into the device records.
#include <windows.h>

#include <functional>
#include <string>

#include "core/Settings.h"
#include "core/SysVars.h"
#include "core/worker/Worker.h"
#include "devices/DevEnum.h"
#include "devices/DrvRec.h"
#include "devices/SysInfo.h"
#include "service/PacketPipeline.h"
#include "service/RegList.h"
#include "service/formats/ServerAnswer.h"

namespace zel {

// The scanning page as the worker sees it. Every method runs on the main thread: the worker
// posts progress (coalesced), the class rows and pictures (ordered, none lost) and asks its
// question without waiting for the screen; a window draws, the command line prints.
class TScanView {
 public:
  virtual ~TScanView() = default;
  // The interface text of a language entry ("strrsInitScan", ...).
  virtual std::wstring Text(const std::wstring& id) = 0;
  // Grid back to one empty row, status text given.
  virtual void ResetScanView(const std::wstring& status) = 0;
  // A new class row (classPos: position in the class list), selected; status text given.
  virtual void AddClassRow(int classPos, const std::wstring& className,
                           const std::wstring& status) = 0;
  // Gauges in percent; when showCount is set, the last row's count column shows count.
  virtual void ShowScanProgress(int curPercent, int totPercent, bool showCount, int count) = 0;
  virtual void ShowStatusText(const std::wstring& text) = 0;
  // The busy animation of the current gauge while the service is asked, and its end.
  virtual void StartBusyProgress() = 0;
  virtual void StopBusyProgress() = 0;
  // The wait overlay and the warning with Retry and Cancel; true for Retry (or any answer
  // other than Cancel).
  virtual void ShowWait() = 0;
  virtual void CloseWait() = 0;
  virtual bool AskRetry(const std::wstring& text) = 0;
  // The same question for a caller that does not wait: answer (true for Retry) is called once,
  // now or later, on the main thread. A window queues its dialog and returns at once; this
  // default asks in place, under the wait overlay.
  virtual void AskRetryLater(const std::wstring& text, std::function<void(bool retry)> answer) {
    ShowWait();
    bool retry = false;
    try {
      retry = AskRetry(text);
    } catch (...) {
      CloseWait();
      throw;
    }
    CloseWait();
    answer(retry);
  }
  // Opens a web page in the user's browser.
  virtual void OpenURL(const std::wstring& url) = 0;
  // What the enumeration hands over (class pictures) and its stop poll.
  virtual TDevListView& DevListView() = 0;
};

// What a scan works on. The records belong to the caller (the main window, the command line,
// a test) and are written by the worker while it runs. The settings are read once, when the
// worker is made: it works on its own copy, and what it found (counts, dates) is written back
// on the main thread when it has ended, before its termination handler runs.
struct TScanEnv {
  TDrvList* DrvList = nullptr;
  TGUIDList* GuidList = nullptr;
  TSettings* Settings = nullptr;
  TSettingsStore Store;  // the settings key the markers are read from and written to
  const TSysVars* Vars = nullptr;
  const TSysInfo* SysInfo = nullptr;
  TPacketEnv Packet;
  TRegListEnv Installed;
  std::wstring IfaceLang;  // name of the interface language, sent in the request header
  bool FirstRun = false;   // this run is the program's first start
  // The pause between silent attempts; a test passes one that does not wait. Left empty, the
  // worker waits that long unless it is asked to stop.
  std::function<void(DWORD)> Pause;
  // The class progress pass lets the page visibly count (at least 15 ms per device); a
  // benchmark turns that off.
  bool PaceProgress = true;
  // The post itself; ClientDataSend unless a test replaces it.
  std::function<void(const std::wstring& request, bool silent, std::wstring& answer,
                     TErrInfo& info)>
      Send;
};

class TScanThread : public TWorkerThread {
 public:
  // Kinds of run (ThreadAct): anything else is a full scan.
  static constexpr const wchar_t* kCalcCount = L"CalcCount";
  static constexpr const wchar_t* kBuildDevList = L"BuildDevList";

  TScanThread(TScanEnv env, TScanView& view);

  // Set by the creator.
  std::wstring ThreadAct;
  bool SilentScan = false;

  // Progress of the class pass.
  int cCurProg = 0;
  int tCurProg = 0;
  int cTotProg = 0;
  int tTotProg = 0;
  int CurIDGUID = 0;
  std::wstring RowText;

  // Outcome, read by the termination handler.
  TServerAnswHeader ServerAnswHeader;
  bool Success = false;
  std::wstring ErrMsg;
  std::wstring ErrMsgFull;
  std::wstring ErrLevel;
  int ErrCode = 0;
  int ErrCode_i = 0;
  int ApiIntErrCode = 0;
  std::wstring ErrMsg_i;
  int Attempts = 0;  // exchanges tried in the last request

  // The outcome in one piece, for the end handler.
  TWorkerOutcome Outcome() const;

 protected:
  void Execute() override;
  void ApplyOutcome() override;

 private:
  void BuildDevList();
  void Fillts5sgGuidList();
  void SendScanRequest();
  void MergeAnswer();
  std::wstring BuildRequest();
  void ResetScanView();
  void ShowScanProgress();
  void ShowStatusText();
  void ShowInternetErrorPrompt();
  void Log(const std::wstring& text);

  TScanEnv FEnv;
  TSettings FSettings;  // the worker's copy of the caller's settings
  TScanView& FView;
  TDevListView* FDevListView;
  std::wstring FServAnsw;
};

// The time used by the class pass's pacing: minute * 100000 + second * 1000 + millisecond.
int ProgressClock();

// Percent of done in total rounded half to even; 0 when total is 0.
int ProgressPercent(int done, int total);

// The local time as "yyyy-mm-dd hh:nn:ss".
std::wstring LocalTimeText();

// Now as days since 30 December 1899, local time.
TDateTime LocalNowDateTime();

}  // namespace zel
