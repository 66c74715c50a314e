// Page 4 of the main window: two tools of the maker, each downloaded only when the user asks,
// checked against the size and MD5 the program carries, and started only when they match.
#include "core/DebugLog.h"
#include "ui/dialogs/InfoForm.h"
#include "ui/lang/Lang.h"
#include "ui/main/MainForm.h"

namespace zel::ui {

namespace {

struct TToolConst {
  const std::wstring* Name;
  const std::wstring* Guid;
  const std::wstring* Uri;
  const std::wstring* Size;
  const std::wstring* MD5;
};

TToolConst ToolConst(const TSettings& s, int i) {
  if (i == 0) return {&s.DTool1Name, &s.DTool1GUID, &s.DTool1URI, &s.DTool1Size, &s.DTool1MD5};
  return {&s.DTool2Name, &s.DTool2GUID, &s.DTool2URI, &s.DTool2Size, &s.DTool2MD5};
}

}  // namespace

void TMainForm::BuildToolsPage(TPanel& page) {
  HWND p = page.Hwnd();
  ts3LabelInfo.Create(p, 30, 52, 690, 36, L"");
  ts3LabelInfo.SetWordWrap(true);
  for (int i = 0; i < 2; ++i) {
    const int top = 110 + 120 * i;
    ts3LabelName[i].Create(p, 40, top, 460, 22, L"");
    TFontSpec f;
    f.Points = 11;
    f.Bold = true;
    ts3LabelName[i].SetFont(f);
    ts3LabelStatus[i].Create(p, 40, top + 26, 460, 18, L"");
    ts3LabelStatus[i].SetColor(Rgb(0x606870));
    ts3BtnTool[i].Create(p, 520, top, 200, 30, L"btn_200_30_blue", L"");
    ts3BtnTool[i].OnClick = [this, i] { ts3BtnToolClick(i); };
    ts3Gauge[i].Create(p, 40, top + 52, 470, 20);
    ts3Gauge[i].SetTextures(LoadGifResource(L"ts3prog_main"), LoadGifResource(L"ts3prog_bg"));
    ts3Gauge[i].Show(false);
  }
}

void TMainForm::ShowToolsPage(bool) {
  for (int i = 0; i < 2; ++i) {
    ts3BtnTool[i].Reset();
    ts3LabelName[i].SetText(*ToolConst(FSettings, i).Name);
  }
  ts3UpdateInstalled();
}

void TMainForm::ts3UpdateInstalled() {
  for (int i = 0; i < 2; ++i) {
    if (FToolLink.Running() && FToolIndex == i) continue;
    const bool installed = ToolInstalled(*ToolConst(FSettings, i).Guid);
    ts3LabelStatus[i].SetText(
        lang::Text(L"TMainForm", installed ? L"ts3LabelInstalled.Caption" : L"ts3LabelNotInstalled.Caption"));
    ts3LabelStatus[i].SetColor(installed ? Rgb(0x069110) : Rgb(0x606870));
  }
}

void TMainForm::ts3BtnToolClick(int i) {
  if (FToolLink.Running()) return;
  const TToolConst c = ToolConst(FSettings, i);
  const std::wstring name = ToolFileNameOf(*c.Uri);
  if (name.empty()) {
    DebugLog(L"  TMainForm Tool " + std::to_wstring(i + 1) + L" has no usable download address");
    ShowCommonError(lang::Text(L"TMainForm", L"ts3MsgDownloadFailed.Caption"));
    return;
  }
  const std::wstring dir = FVars.PTmpDir + L"tools";
  CreateDirectoryW(dir.c_str(), nullptr);
  TToolFile file;
  file.Url = FSettings.ScanAPIHost + *c.Uri;
  file.FileName = dir + L"\\" + name;
  file.Size = *c.Size;
  file.MD5 = *c.MD5;
  file.Proxy = ProxyFromSettings(FSettings);
  auto* worker = new TToolDownload(file);
  worker->OnProgress = [this, i](int percent) { ts3Gauge[i].SetValue(percent); };
  worker->OnTerminate = [this, i](TWorkerThread& w) {
    FToolDone = static_cast<TToolDownload&>(w).Outcome;
    FToolDetail = static_cast<TToolDownload&>(w).Detail;
    FToolFile = static_cast<TToolDownload&>(w).File().FileName;
    ts3ToolDone(i);
  };
  FToolIndex = i;
  ts3Gauge[i].SetValue(0);
  ts3Gauge[i].Show(true);
  ts3LabelStatus[i].SetText(lang::Text(L"TMainForm", L"ts3LabelDownloading.Caption"));
  for (TSkinButton& b : ts3BtnTool) EnableWindow(b.Hwnd(), FALSE);
  DebugLog(L"  TMainForm Downloading " + file.Url);
  FToolLink.Start(worker);
}

void TMainForm::ts3ToolDone(int i) {
  for (TSkinButton& b : ts3BtnTool) {
    EnableWindow(b.Hwnd(), TRUE);
    b.Reset();
  }
  ts3Gauge[i].Show(false);
  FToolIndex = -1;
  if (FToolDone == TToolOutcome::Verified) {
    ts3Gauge[i].SetValue(100);
    DebugLog(L"  TMainForm Starting the verified installer " + FToolFile);
    // Elevated, a failed start already told the user where the installer is.
    if (!StartForTheUser(FToolFile) && !Distrusted())
      ShowCommonError(lang::Text(L"TMainForm", L"ts3MsgStartFailed.Caption"));
  } else {
    DebugLog(L"  TMainForm Tool download refused: " + FToolDetail);
    const bool bad = FToolDone == TToolOutcome::Mismatch || FToolDone == TToolOutcome::NoCheckValues;
    ShowCommonError(lang::Text(L"TMainForm", bad ? L"ts3MsgBadInstaller.Caption" : L"ts3MsgDownloadFailed.Caption"));
  }
  ts3UpdateInstalled();
}

}  // namespace zel::ui
