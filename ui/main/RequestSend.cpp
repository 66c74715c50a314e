// The driver request's exchange: the fields read on the window's thread, the request sent by a
// worker behind the wait window (an exchange may take over a minute), the retry question asked
// without the worker waiting for the screen, and the answer shown when the worker has ended.
#include "core/DebugLog.h"
#include "core/FileUtil.h"
#include "core/win/Error.h"
#include "core/worker/Worker.h"
#include "scan/AnswerMerge.h"
#include "service/PacketPipeline.h"
#include "service/RequestMessages.h"
#include "service/formats/RequestText.h"
#include "ui/dialogs/InfoForm.h"
#include "ui/dialogs/WaitForm.h"
#include "ui/lang/Lang.h"
#include "ui/main/MainForm.h"

namespace zel::ui {

// Sends one driver request until the service answers or the user gives up.
class TDrvRequestThread : public TWorkerThread {
 public:
  // Copies of what the exchange reads, taken on the window's thread.
  TPacketEnv Env;
  TApiUrlInputs Urls;
  std::wstring Message;
  // The retry question; runs on the main thread, answers 1 for Retry, 0 for Cancel.
  std::function<void(TAnswer)> AskRetry;

  // Outcome: an answer was read (its header), or the user gave up.
  bool Answered = false;
  bool GaveUp = false;
  TServerAnswHeader Header;

 protected:
  void Execute() override {
    for (;;) {
      if (Terminated()) return;
      std::wstring answer;
      TErrInfo info;
      try {
        ClientDataSend(Env, Urls, kApiKindDrvReq, Message, false, answer, info);
      } catch (const std::exception& e) {
        // An answer that does not decode is no answer: the user may try again.
        DebugLog(L"  TMainForm Driver request: " + ExceptionText(e));
        answer.clear();
        info.HttpCode = 0;
      }
      if (!answer.empty() && info.HttpCode == 200) {
        ProcessServerAnswHeader(answer, Header);
        Answered = true;
        return;
      }
      DebugLog(L"  TMainForm Driver request: network error " + std::to_wstring(info.ErrCode) + L" " + info.ErrMsg);
      // A stop (the program ending) ends the wait as Cancel would.
      if (Ask(AskRetry, 0) != 1) {
        GaveUp = true;
        return;
      }
    }
  }
};

namespace {

void PumpFor(DWORD ms) {
  const DWORD start = GetTickCount();
  do {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        return;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  } while (GetTickCount() - start < ms);
}

}  // namespace

void TMainForm::ts7BtnRequestClick() {
  // One request at a time; the cover stays until it has ended.
  if (FRequestRunning || FExiting) return;
  FRequestRunning = true;
  bool started = false;
  ui::ShowWait(Hwnd(), true);
  // Whatever the way out of here before the worker runs, the cover and the guard come back.
  struct TUndo {
    TMainForm& Form;
    bool& Started;
    ~TUndo() {
      if (Started) return;
      ui::CloseWait();
      Form.FRequestRunning = false;
    }
  } undo{*this, started};
  PumpFor(500);
  TDrvReqData data;
  data.Group = RequestPage().Group();
  data.Vendor = RequestPage().Vendor();
  data.Model = RequestPage().Model();
  data.OS = RequestPage().Windows();
  data.DescrLines = RequestPage().DescriptionLines();
  const std::wstring descr = DelimitedText(data.DescrLines);
  if (data.Group.empty() || data.Vendor.empty() || data.Model.empty() || data.OS.empty() || descr.empty()) {
    ShowCommonError(lang::Msg(L"strrsFillAllFields"));
    return;
  }
  int id = lang::ActiveLanguage();
  const auto& langs = lang::Languages();
  const std::wstring ifaceLang =
      id >= 1 && id <= static_cast<int>(langs.size()) ? langs[id - 1].Name : L"English (US)";
  auto* worker = new TDrvRequestThread;
  try {
    worker->Message = BuildUserReq(BuildReqHeader(FInfo, FVars, FSettings, FStore, ifaceLang, FirstRun, true),
                                   BuildDrvReqDataText(data));
    DebugLog(L"  TMainForm Pack ready to send. Sending...");
    if (IsDebugMode()) WriteTextFile(FVars.PTmpDir + L"zel_outdata.log", worker->Message);
    worker->Env = PacketEnvFrom(FVars);
    // The proxy of the settings page as it is now.
    worker->Env.Proxy = ProxyFromSettings(FSettings);
    worker->Urls = ApiUrlInputsFrom(FSettings, FVars, FStore);
  } catch (...) {
    delete worker;
    throw;
  }
  worker->AskRetry = [](TWorkerThread::TAnswer done) {
    QueueMessage(TInfoForm::TVariant::Warning, lang::Msg(L"strrsNeedInternet"),
                 [done](int result) { done(result == kMrCancel ? 0 : 1); });
  };
  worker->OnTerminate = [this](TWorkerThread& w) { RequestDone(static_cast<TDrvRequestThread&>(w)); };
  started = true;
  FRequestLink.Start(worker);
}

void TMainForm::RequestDone(TDrvRequestThread& t) {
  FRequestRunning = false;
  // The cover stays over the window until the answer's message has been read.
  auto say = [](TInfoForm::TVariant variant, const std::wstring& text) {
    QueueMessage(variant, text, [](int) { ui::CloseWait(); });
  };
  if (FExiting || (t.FatalError.empty() && !t.Answered)) {
    ui::CloseWait();
    return;
  }
  if (!t.FatalError.empty()) {
    DebugLog(L"  TMainForm Driver request failed: " + t.FatalError);
    say(TInfoForm::TVariant::Error, t.FatalError);
    return;
  }
  const TServerAnswHeader& header = t.Header;
  if (header.iDevUIDsExpire != 0) FStore.WriteFlag(L"dage", header.iDevUIDsExpire);
  if (header.ErrCode <= 0) {
    say(TInfoForm::TVariant::Info, lang::Msg(L"strrsSubmitRequestSuccess"));
  } else {
    say(TInfoForm::TVariant::Error, header.ErrMsg + L"\r\n" + lang::Msg(L"strrsErrorCode") + L" " +
                                        std::to_wstring(header.ErrCode) + L" (" +
                                        std::to_wstring(header.ApiIntErrCode) + L")");
  }
  DebugLog(L"  TMainForm Driver request sent: " + FSettings.ScanAPIHost);
}

}  // namespace zel::ui
