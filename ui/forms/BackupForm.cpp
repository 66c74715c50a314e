#include "ui/forms/BackupForm.h"

#include "core/DebugLog.h"
#include "core/FileUtil.h"
#include "core/win/Com.h"
#include "ui/dialogs/InfoForm.h"
#include "ui/lang/Lang.h"

// needs the Windows types declared first
#include <shlobj.h>

namespace zel::ui {

namespace {

// The chooser has an edit box so that a path can be typed or pasted (a network share, a deep
// folder, one that does not exist yet) instead of walked to in the tree. Windows' own dialog
// takes a typed path of an existing folder, Wine's ignores the box and returns the selection,
// and neither takes a folder yet to be made; so the box is read when OK is pressed, and a full
// path there wins over the selection. A plain name (the dialog shows the selected folder's name
// there) is left to the dialog. StartBackup makes a typed folder like any other.
constexpr wchar_t kChooserProp[] = L"ZelFolderChooser";

struct TChooserState {
  WNDPROC Original = nullptr;
  std::wstring Typed;
};

bool IsFullPath(const std::wstring& p) {
  return (p.size() >= 3 && iswalpha(p[0]) && p[1] == L':' && p[2] == L'\\') || p.compare(0, 2, L"\\\\") == 0;
}

BOOL CALLBACK FindEditProc(HWND w, LPARAM p) {
  wchar_t cls[16] = L"";
  GetClassNameW(w, cls, 16);
  if (_wcsicmp(cls, L"Edit") != 0 || !IsWindowVisible(w)) return TRUE;
  *reinterpret_cast<HWND*>(p) = w;
  return FALSE;
}

std::wstring TypedText(HWND dialog) {
  HWND edit = nullptr;
  EnumChildWindows(dialog, FindEditProc, reinterpret_cast<LPARAM>(&edit));
  if (!edit) return L"";
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(edit, &text[0], static_cast<int>(text.size()))));
  const size_t first = text.find_first_not_of(L" \t"), last = text.find_last_not_of(L" \t");
  return first == std::wstring::npos ? L"" : text.substr(first, last - first + 1);
}

LRESULT CALLBACK ChooserProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* state = static_cast<TChooserState*>(GetPropW(dialog, kChooserProp));
  if (!state) return DefWindowProcW(dialog, msg, wParam, lParam);
  const WNDPROC original = state->Original;
  if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) state->Typed = TypedText(dialog);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    RemovePropW(dialog, kChooserProp);
  }
  return CallWindowProcW(original, dialog, msg, wParam, lParam);
}

int CALLBACK ChooserCallback(HWND dialog, UINT msg, LPARAM, LPARAM data) {
  if (msg == BFFM_INITIALIZED) {
    auto* state = reinterpret_cast<TChooserState*>(data);
    SetPropW(dialog, kChooserProp, state);
    state->Original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ChooserProc)));
  }
  return 0;
}

}  // namespace

std::wstring ChooseFolderWithShell(HWND owner, const std::wstring& title) {
  // The new dialog style needs COM on this thread.
  TComApartment com;
  TChooserState state;
  BROWSEINFOW bi{};
  bi.hwndOwner = owner;
  bi.lpszTitle = title.c_str();
  bi.ulFlags = BIF_NEWDIALOGSTYLE | BIF_RETURNONLYFSDIRS | BIF_EDITBOX;
  bi.lpfn = ChooserCallback;
  bi.lParam = reinterpret_cast<LPARAM>(&state);
  std::wstring result;
  if (LPITEMIDLIST pidl = SHBrowseForFolderW(&bi)) {
    wchar_t path[MAX_PATH + 1] = L"";
    if (SHGetPathFromIDListW(pidl, path)) result = path;
    CoTaskMemFree(pidl);
    if (IsFullPath(state.Typed) && state.Typed.size() <= MAX_PATH) result = state.Typed;
  }
  return result;
}

TDrvBkpForm::TDrvBkpForm(HWND owner) {
  CreateForm(L"TDrvBkpForm", owner, kWidth, kHeight, L"");
  LONG style = GetWindowLongW(Hwnd(), GWL_STYLE);
  SetWindowLongW(Hwnd(), GWL_STYLE, style | WS_SYSMENU | WS_MINIMIZEBOX);
  SetFrameColor(Rgb(0xD0D0D0));
  FHeader.Create(Hwnd(), kWidth);
  FHeader.OnClose = [this] { BtnCancelImClick(); };
  Label8.Create(Hwnd(), 15, 50, 81, 18, L"");
  Label10.Create(Hwnd(), 100, 50, 385, 18, L"");
  FHeader.DragsWith(Label8);
  FHeader.DragsWith(Label10);
  FDownProg.Create(Hwnd(), 15, 73, 470, 20);
  SetUpGauge(FDownProg);
  BtnCancelIm.Create(Hwnd(), 200, 103);
  BtnCancelIm.OnClick = [this] { BtnCancelImClick(); };
  ApplyTexts();
}

TDrvBkpForm::~TDrvBkpForm() { FLink.Stop(); }

void TDrvBkpForm::ApplyTexts() {
  Label8.SetText(lang::Text(L"TDrvBkpForm", L"Label8.Caption"));
  BtnCancelIm.SetCaption(lang::Text(L"TDrvBkpForm", L"BtnCancelLb.Caption"));
  FHeader.Title().SetText(lang::Msg(FStopRequested ? L"strrsBackupStopping" : L"strrsBackupDrivers"));
}

void TDrvBkpForm::BeforeShow() {
  ApplyTexts();
  CenterOn(CenterWindow);
}

bool TDrvBkpForm::ShowBkp() {
  if (BkpThreadWork || !MakeEnv) return false;
  FStopRequested = false;
  FLastOutcome = TBackupOutcome::NotRun;
  FLastMessage.clear();
  ApplyTexts();
  Label10.SetText(lang::Msg(L"strrsDriverName"));
  FDownProg.SetRange(0, 100);
  FDownProg.SetValue(0);
  ReloadGaugeTextures(FDownProg);
  BtnCancelIm.SetEnabled(true);
  if (!StartBackup()) return false;
  ShowModal();
  if (BkpThreadWork) {
    // The loop ended under the run (the program is ending): stop it and wait for its end.
    FLink.Stop();
    BkpThreadWork = false;
  }
  return true;
}

bool TDrvBkpForm::StartBackup() {
  std::wstring dir = ChooseFolder ? ChooseFolder(CenterWindow, lang::Text(L"TDrvBkpForm", L"FolderDialog.Title")) : L"";
  if (dir.empty()) return false;
  if (!ForceDirectories(dir)) {
    FLastMessage = lang::Msg(L"strrsCannotCreateDir");
    size_t at = FLastMessage.find(L"[SP]");
    if (at != std::wstring::npos) FLastMessage.replace(at, 4, dir);
    ShowCommonError(FLastMessage);
    return false;
  }
  FBkpSaveDir = dir;
  TBackupThread* t = new TBackupThread(MakeEnv(), *this);
  t->FSaveDir = dir;
  t->FRootNode = FRootNode;
  t->OnTerminate = [this](TWorkerThread& w) { BackupThreadDone(static_cast<TBackupThread&>(w)); };
  BkpThreadWork = true;
  FLink.Start(t);
  return true;
}

void TDrvBkpForm::BtnCancelImClick() {
  if (!BkpThreadWork || FStopRequested) return;
  FStopRequested = true;
  if (TWorkerThread* w = FLink.Worker()) w->Terminate();
  // The window stays, greyed, until the worker has reached its next check and ended.
  BtnCancelIm.SetEnabled(false);
  FHeader.Title().SetText(lang::Msg(L"strrsBackupStopping"));
}

bool TDrvBkpForm::CanClose() {
  if (!BkpThreadWork) return true;
  BtnCancelImClick();
  return false;
}

void TDrvBkpForm::ResetBackupProgress() {
  FDownProg.SetValue(0);
  Label10.SetText(L"");
}

void TDrvBkpForm::ShowBackupProgress(int max, int pos, const std::wstring& devName) {
  FDownProg.SetRange(0, max > 0 ? max : 1);
  FDownProg.SetValue(pos);
  FCurDP = pos;
  Label10.SetText(devName);
}

void TDrvBkpForm::BackupThreadDone(TBackupThread& t) {
  Show(false);
  FLastOutcome = t.Outcome;
  if (!t.FatalError.empty()) {
    DebugLog(L"  TDrvBkpForm the backup worker failed: " + t.FatalError);
    FLastOutcome = TBackupOutcome::Failed;
  }
  // Only a run that went through says it is complete.
  switch (FLastOutcome) {
    case TBackupOutcome::Completed:
      FLastMessage = lang::Msg(L"strrsBackupComplete") + L"\r\n" + FBkpSaveDir + L"\r\n" + lang::Msg(L"strrsDownFileComplete3");
      ShowCommonInfo(FLastMessage);
      break;
    case TBackupOutcome::Stopped:
      FLastMessage = lang::Msg(L"strrsBackupStopped") + L"\r\n" + FBkpSaveDir;
      ShowCommonInfo(FLastMessage);
      break;
    default: {
      std::wstring why = !t.ErrMsg.empty() ? t.ErrMsg : t.FatalError;
      FLastMessage = lang::Msg(L"strrsBackupFailed") + L"\r\n" + FBkpSaveDir + (why.empty() ? L"" : L"\r\n" + why);
      ShowCommonError(FLastMessage);
      break;
    }
  }
  BkpThreadWork = false;
  SetModalResult(kMrOk);
}

}  // namespace zel::ui
