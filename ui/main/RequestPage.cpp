// Page 2 of the main window: asking the driver service for a driver the scan did not find.
#include "core/DebugLog.h"
#include "core/FileUtil.h"
#include "scan/AnswerMerge.h"
#include "service/PacketPipeline.h"
#include "service/RequestMessages.h"
#include "service/formats/RequestText.h"
#include "ui/dialogs/InfoForm.h"
#include "ui/dialogs/WaitForm.h"
#include "ui/lang/Lang.h"
#include "ui/main/MainForm.h"

namespace zel::ui {

namespace {

const wchar_t* const kWindowsVersions[] = {
    L"Windows XP 32-bit", L"Windows XP 64-bit", L"Windows Vista 32-bit", L"Windows Vista 64-bit",
    L"Windows 7 32-bit",  L"Windows 7 64-bit",  L"Windows 8 32-bit",     L"Windows 8 64-bit",
    L"Windows 10 32-bit", L"Windows 10 64-bit"};

// The memo's lines as a memo holds them: a line break ends a line, and the text after the last
// one is a line only when it is not empty.
std::vector<std::wstring> MemoLines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  std::wstring line;
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c == L'\r' || c == L'\n') {
      lines.push_back(line);
      line.clear();
      if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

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

HWND TMainForm::RequestField(int i) const {
  const TFramedControl* fields[5] = {&ts7ComboBox1, &ts7Edit2, &ts7Edit3, &ts7ComboBox3, &ts7Memo1};
  return i >= 0 && i < 5 ? fields[i]->Control() : nullptr;
}

void TMainForm::BuildRequestPage(TPanel& page) {
  HWND p = page.Hwnd();
  ts7LabelInfo.Create(p, 30, 52, 690, 36, L"");
  ts7LabelInfo.SetWordWrap(true);
  const int tops[5] = {100, 132, 164, 196, 228};
  for (int i = 0; i < 5; ++i) {
    ts7Captions[i].Create(p, 20, tops[i] + 3, 190, 18, L"");
    ts7Captions[i].SetAlign(TAlign::Right);
  }
  ts7ComboBox1.Create(p, 227, tops[0], 295, 24, true);
  ts7Edit2.Create(p, 227, tops[1], 295, 24);
  ts7Edit3.Create(p, 227, tops[2], 295, 24);
  ts7ComboBox3.Create(p, 227, tops[3], 295, 24, true);
  ts7ComboBox3.SetItems(std::vector<std::wstring>(std::begin(kWindowsVersions), std::end(kWindowsVersions)));
  ts7Memo1.Create(p, 227, tops[4], 295, 97, L"", true);
  ts7BtnRequest.Create(p, 534, 415, 200, 30, L"btn_200_30_blue", L"");
  ts7BtnRequest.OnClick = [this] { ts7BtnRequestClick(); };
}

void TMainForm::ShowRequestPage(bool) {
  ts7BtnRequest.Reset();
  for (int i = 0; i < 5; ++i) SetWindowTextW(RequestField(i), L"");
}

void TMainForm::ts7BtnRequestClick() {
  // A second click while the first request waits on its dialogs would nest two requests.
  if (FRequestRunning) return;
  FRequestRunning = true;
  ui::ShowWait(Hwnd(), true);
  PumpFor(500);
  TDrvReqData data;
  data.Group = ts7ComboBox1.Text();
  data.Vendor = ts7Edit2.Text();
  data.Model = ts7Edit3.Text();
  data.OS = ts7ComboBox3.Text();
  data.DescrLines = MemoLines(ts7Memo1.Text());
  const std::wstring descr = DelimitedText(data.DescrLines);
  if (data.Group.empty() || data.Vendor.empty() || data.Model.empty() || data.OS.empty() || descr.empty()) {
    ShowCommonError(lang::Msg(L"strrsFillAllFields"));
    ui::CloseWait();
    FRequestRunning = false;
    return;
  }
  int id = lang::ActiveLanguage();
  const auto& langs = lang::Languages();
  const std::wstring ifaceLang =
      id >= 1 && id <= static_cast<int>(langs.size()) ? langs[id - 1].Name : L"English (US)";
  const std::wstring message =
      BuildUserReq(BuildReqHeader(FInfo, FVars, FSettings, FStore, ifaceLang, FirstRun, true),
                   BuildDrvReqDataText(data));
  DebugLog(L"  TMainForm Pack ready to send. Sending...");
  if (IsDebugMode()) WriteTextFile(FVars.PTmpDir + L"zel_outdata.log", message);
  TPacketEnv env = PacketEnvFrom(FVars);
  // The proxy of the settings page as it is now.
  env.Proxy = ProxyFromSettings(FSettings);
  const TApiUrlInputs urls = ApiUrlInputsFrom(FSettings, FVars, FStore);
  std::wstring answer;
  TErrInfo info;
  for (;;) {
    if (!answer.empty() && info.HttpCode == 200) {
      TServerAnswHeader header;
      ProcessServerAnswHeader(answer, header);
      if (header.iDevUIDsExpire != 0) FStore.WriteFlag(L"dage", header.iDevUIDsExpire);
      if (header.ErrCode <= 0) {
        ShowCommonInfo(lang::Msg(L"strrsSubmitRequestSuccess"));
      } else {
        ShowCommonError(header.ErrMsg + L"\r\n" + lang::Msg(L"strrsErrorCode") + L" " +
                        std::to_wstring(header.ErrCode) + L" (" + std::to_wstring(header.ApiIntErrCode) + L")");
      }
      ui::CloseWait();
      DebugLog(L"  TMainForm Driver request sent: " + FSettings.ScanAPIHost);
      break;
    }
    answer.clear();
    info = TErrInfo();
    try {
      ClientDataSend(env, urls, kApiKindDrvReq, message, false, answer, info);
    } catch (...) {
      // An answer that does not decode is no answer: the user may try again.
      answer.clear();
      info.HttpCode = 0;
    }
    if (!answer.empty() && info.HttpCode == 200) continue;
    DebugLog(L"  TMainForm Driver request: network error " + std::to_wstring(info.ErrCode) + L" " + info.ErrMsg);
    if (ShowCommonWarning(lang::Msg(L"strrsNeedInternet")) == kMrCancel) {
      ui::CloseWait();
      break;
    }
  }
  FRequestRunning = false;
}

}  // namespace zel::ui
