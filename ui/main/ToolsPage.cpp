// The partner tools page: two tools of the maker, each downloaded only when the user asks,
// checked against the size and MD5 the program carries, and started only when they match.
#include "core/DebugLog.h"
#include "ui/dialogs/InfoForm.h"
#include "ui/lang/Lang.h"
#include "ui/main/ControlIds.h"
#include "ui/main/ToolsPage.h"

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

void TToolsPage::Build(TPanel& page) {
  HWND p = page.Hwnd();
  MakeTitle(FTitle, p, 30, 20, 690);
  ids::SetId(FTitle.Hwnd(), ids::kPageTitle + 2);
  FLabelInfo.Create(p, 30, 52, 690, 36, L"");
  FLabelInfo.SetWordWrap(true);
  for (int i = 0; i < 2; ++i) {
    const int top = 110 + 120 * i;
    FLabelName[i].Create(p, 40, top, 460, 22, L"");
    TFontSpec f;
    f.Points = 11;
    f.Bold = true;
    FLabelName[i].SetFont(f);
    FLabelStatus[i].Create(p, 40, top + 26, 460, 18, L"");
    FLabelStatus[i].SetColor(Rgb(0x606870));
    FBtnTool[i].Create(p, 520, top, 200, 30, L"btn_200_30_blue", L"");
    FBtnTool[i].OnClick = [this, i] { ToolClick(i); };
    FGauge[i].Create(p, 40, top + 52, 470, 20);
    FGauge[i].SetTextures(LoadGifResource(L"ts3prog_main"), LoadGifResource(L"ts3prog_bg"));
    FGauge[i].Show(false);
    ids::SetId(FBtnTool[i].Hwnd(), ids::kToolButton + i);
    ids::SetId(FLabelName[i].Hwnd(), ids::kToolName + i);
    ids::SetId(FLabelStatus[i].Hwnd(), ids::kToolStatus + i);
    ids::SetId(FGauge[i].Hwnd(), ids::kToolGauge + i);
  }
}

void TToolsPage::Show(bool) {
  for (int i = 0; i < 2; ++i) {
    FBtnTool[i].Reset();
    FLabelName[i].SetText(*ToolConst(FHost.Settings(), i).Name);
  }
  UpdateInstalled();
}

void TToolsPage::ApplyTexts() {
  FTitle.SetText(lang::Text(L"TMainForm", L"ts3LabelTitle.Caption"));
  FitTitle(FTitle);
  FLabelInfo.SetText(lang::Text(L"TMainForm", L"ts3LabelInfo.Caption"));
  FBtnTool[0].SetCaption(lang::Text(L"TMainForm", L"ts3BtnTool1Lb.Caption"));
  FBtnTool[1].SetCaption(lang::Text(L"TMainForm", L"ts3BtnTool2Lb.Caption"));
  for (int i = 0; i < 2; ++i) FLabelName[i].SetText(*ToolConst(FHost.Settings(), i).Name);
  UpdateInstalled();
}

void TToolsPage::UpdateInstalled() {
  for (int i = 0; i < 2; ++i) {
    if (FLink.Running() && FToolIndex == i) continue;
    const bool installed = ToolInstalled(*ToolConst(FHost.Settings(), i).Guid);
    FLabelStatus[i].SetText(
        lang::Text(L"TMainForm", installed ? L"ts3LabelInstalled.Caption" : L"ts3LabelNotInstalled.Caption"));
    FLabelStatus[i].SetColor(installed ? Rgb(0x069110) : Rgb(0x606870));
  }
}

void TToolsPage::ToolClick(int i) {
  if (FLink.Running()) return;
  const TSettings& settings = FHost.Settings();
  const TToolConst c = ToolConst(settings, i);
  const std::wstring name = ToolFileNameOf(*c.Uri);
  if (name.empty()) {
    DebugLog(L"  TMainForm Tool " + std::to_wstring(i + 1) + L" has no usable download address");
    ShowCommonError(lang::Text(L"TMainForm", L"ts3MsgDownloadFailed.Caption"));
    return;
  }
  const std::wstring dir = FHost.Vars().PTmpDir + L"tools";
  CreateDirectoryW(dir.c_str(), nullptr);
  TToolFile file;
  file.Url = settings.ScanAPIHost + *c.Uri;
  file.FileName = dir + L"\\" + name;
  file.Size = *c.Size;
  file.MD5 = *c.MD5;
  file.Proxy = ProxyFromSettings(settings);
  auto* worker = new TToolDownload(file);
  worker->OnProgress = [this, i](int percent) { FGauge[i].SetValue(percent); };
  worker->OnTerminate = [this, i](TWorkerThread& w) {
    FDone = static_cast<TToolDownload&>(w).Outcome;
    FDetail = static_cast<TToolDownload&>(w).Detail;
    FFile = static_cast<TToolDownload&>(w).File().FileName;
    ToolDone(i);
  };
  FToolIndex = i;
  FGauge[i].SetValue(0);
  FGauge[i].Show(true);
  FLabelStatus[i].SetText(lang::Text(L"TMainForm", L"ts3LabelDownloading.Caption"));
  for (TSkinButton& b : FBtnTool) EnableWindow(b.Hwnd(), FALSE);
  DebugLog(L"  TMainForm Downloading " + file.Url);
  FLink.Start(worker);
}

void TToolsPage::ToolDone(int i) {
  for (TSkinButton& b : FBtnTool) {
    EnableWindow(b.Hwnd(), TRUE);
    b.Reset();
  }
  FGauge[i].Show(false);
  FToolIndex = -1;
  if (FDone == TToolOutcome::Verified) {
    FGauge[i].SetValue(100);
    DebugLog(L"  TMainForm Starting the verified installer " + FFile);
    // Elevated, a failed start already told the user where the installer is.
    if (!FHost.StartForTheUser(FFile) && !FHost.Distrusted())
      ShowCommonError(lang::Text(L"TMainForm", L"ts3MsgStartFailed.Caption"));
  } else {
    DebugLog(L"  TMainForm Tool download refused: " + FDetail);
    const bool bad = FDone == TToolOutcome::Mismatch || FDone == TToolOutcome::NoCheckValues;
    ShowCommonError(lang::Text(L"TMainForm", bad ? L"ts3MsgBadInstaller.Caption" : L"ts3MsgDownloadFailed.Caption"));
  }
  UpdateInstalled();
}

}  // namespace zel::ui
