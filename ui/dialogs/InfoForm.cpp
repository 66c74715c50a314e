#include "ui/dialogs/InfoForm.h"

#include <deque>
#include <memory>
#include <vector>

#include "ui/lang/Lang.h"

namespace zel::ui {

namespace {
constexpr int kMessageTop = TDialogHeader::kHeight + 15;
constexpr int kButtonWidth = 105;
constexpr int kButtonHeight = 35;
}  // namespace

TInfoForm::TInfoForm(HWND owner) {
  CreateForm(L"TInfoForm", owner, kWidth, 200, L"");
  SetFrameColor(Rgb(0xD0D0D0));
  FHeader.Create(Hwnd(), kWidth);
  FHeader.CloseButton().OnClick = [this] { SetModalResult(kMrCancel); };
  FMessage.Create(Hwnd(), 15, kMessageTop, kWidth - 30, 20, L"");
  FMessage.SetWordWrap(true);
  TFontSpec font;
  font.Pixels = 12;
  FMessage.SetFont(font);
  FLinkRow.Create(Hwnd(), 15, kMessageTop, kWidth - 30, 18, L"");
  FLinkRow.SetLink(true);
  FLinkRow.SetColor(Rgb(0x1565C0));
  FLinkRow.OnClick = [this] {
    if (!InfoURL.empty()) OpenUrl(InfoURL);
  };
  FLinkRow.Show(false);
  FBtnOK.Create(Hwnd(), 199, 0, kButtonWidth, kButtonHeight, L"btn_100_30_blue", L"OK");
  FBtnCancel.Create(Hwnd(), 297, 0, kButtonWidth, kButtonHeight, L"btn_100_30_blue", L"Cancel");
  FBtnRetry.Create(Hwnd(), 99, 0, kButtonWidth, kButtonHeight, L"btn_100_30_blue", L"Retry");
  FBtnOK.OnClick = [this] { SetModalResult(kMrOk); };
  FBtnCancel.OnClick = [this] { SetModalResult(kMrCancel); };
  FBtnRetry.OnClick = [this] { SetModalResult(kMrRetry); };
  ApplyTexts();
  FHook = lang::AddChangeHook([this] { ApplyTexts(); });
}

TInfoForm::~TInfoForm() { lang::RemoveChangeHook(FHook); }

void TInfoForm::ApplyTexts() {
  FBtnOK.SetCaption(lang::Text(L"TInfoForm", L"BtnOK.Caption"));
  FBtnCancel.SetCaption(lang::Text(L"TInfoForm", L"BtnCancel.Caption"));
  FBtnRetry.SetCaption(lang::Text(L"TInfoForm", L"BtnRetry.Caption"));
  static const wchar_t* const kTitles[] = {L"strrsError", L"strrsInformation", L"strrsWarning", L"strrsWarning", L"strrsWarning"};
  FHeader.SetTitle(lang::Msg(kTitles[static_cast<int>(FVariant)]));
}

void TInfoForm::Prepare(TVariant variant, const std::wstring& message) {
  FVariant = variant;
  static const wchar_t* const kIcons[] = {L"ico_error", L"ico_info", L"ico_warning", L"ico_warning", L"ico_warning"};
  FHeader.SetIcon(kIcons[static_cast<int>(variant)]);
  FMessage.SetText(message);
  const bool twoButtons = variant == TVariant::Warning || variant == TVariant::RebootPrompt ||
                          variant == TVariant::Question;
  FBtnOK.Show(variant != TVariant::Warning);
  FBtnCancel.Show(twoButtons);
  FBtnRetry.Show(variant == TVariant::Warning);
  // The picture follows its caption: the captions' left edges place the buttons.
  if (twoButtons) {
    FBtnOK.MoveTo(99, FBtnOK.Bounds().top);
  } else {
    FBtnOK.MoveTo(199, FBtnOK.Bounds().top);
  }
  FLinkRow.Show(false);
  ApplyTexts();
  FitHeight();
}

void TInfoForm::FitHeight() {
  FMessage.AutoSize();
  const int buttonsTop = kMessageTop + FMessage.Height() + 15;
  for (TSkinButton* b : {&FBtnOK, &FBtnCancel, &FBtnRetry}) b->MoveTo(b->Bounds().left, buttonsTop);
  FLinkRow.MoveTo(15, buttonsTop - 1 - FLinkRow.Height());
  SetBounds(Bounds().left, Bounds().top, kWidth, buttonsTop + kButtonHeight + 15);
  CenterOn(GetWindow(Hwnd(), GW_OWNER));
}

int TInfoForm::ShowVariant(TVariant variant, const std::wstring& message) {
  Prepare(variant, message);
  return ShowModal();
}

void TInfoForm::BeforeShow() {
  FitHeight();
  // Dialogs fade in from transparent in steps of 20 every millisecond.
  FFader.Start(Hwnd(), 0, 20, 255, 1, true);
}

void TInfoForm::Closed() {
  FFader.Stop();
  SetOpacity(Hwnd(), 255);
  ErrMsgFull.clear();
}

bool TInfoForm::KeyPreview(WPARAM key) {
  if (key != VK_RETURN) return false;
  // Enter answers OK only where there is an OK button, and never a question: its default is no.
  if (FVariant == TVariant::Question) SetModalResult(kMrCancel);
  else if (FBtnOK.Visible()) SetModalResult(kMrOk);
  return true;
}

namespace {
HWND GOwner = nullptr;

// The forms by depth: the one at the bottom is reused by every message; a deeper one is
// used only while a message stands above an answered one that has not yet returned.
std::vector<std::unique_ptr<TInfoForm>>& Forms() {
  static std::vector<std::unique_ptr<TInfoForm>> forms;
  return forms;
}
// How many forms are in their modal loop (the open one is the last).
size_t GDepth = 0;
// Raised by CancelMessages: a waiting call whose generation is older gives cancel.
unsigned GGeneration = 0;

struct TQueued {
  TInfoForm::TVariant Variant;
  std::wstring Message, ErrMsgFull;
  std::function<void(int)> Done;
};
std::deque<TQueued>& Queue() {
  static std::deque<TQueued> queue;
  return queue;
}
bool GQueueBusy = false;  // the queue is being shown

TInfoForm& FormAt(size_t depth) {
  auto& forms = Forms();
  while (forms.size() <= depth) forms.push_back(std::make_unique<TInfoForm>(GOwner));
  return *forms[depth];
}

void PumpOnce() {
  MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The program ends: every message is answered with cancel, the quit goes on outwards.
      PostQuitMessage(static_cast<int>(msg.wParam));
      CancelMessages();
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

int ShowMessage(TInfoForm::TVariant variant, const std::wstring& message, const std::wstring* errMsgFull) {
  const unsigned generation = GGeneration;
  // Another message is open: this one waits for its answer (that one's call returns later,
  // once this one has).
  if (GDepth > 0) {
    TInfoForm& open = *Forms()[GDepth - 1];
    while (open.InModal() && open.ModalResult() == kMrNone && generation == GGeneration) PumpOnce();
    if (generation != GGeneration) return kMrCancel;
    if (open.InModal()) ShowWindow(open.Hwnd(), SW_HIDE);
  }
  TInfoForm& form = FormAt(GDepth);
  if (errMsgFull) form.ErrMsgFull = *errMsgFull;
  ++GDepth;
  struct TDepthScope {
    ~TDepthScope() { --GDepth; }
  } scope;
  return form.ShowVariant(variant, message);
}

// Shows the queue's messages one after the other, from a posted message of its own window so
// that no caller's stack frame lies under the dialog.
constexpr UINT kMsgShowQueue = WM_APP + 1;
LRESULT CALLBACK QueueProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != kMsgShowQueue) return DefWindowProcW(hwnd, msg, wp, lp);
  if (GQueueBusy) return 0;
  GQueueBusy = true;
  while (!Queue().empty()) {
    TQueued next = std::move(Queue().front());
    Queue().pop_front();
    int result = kMrCancel;
    try {
      result = ShowMessage(next.Variant, next.Message, &next.ErrMsgFull);
    } catch (...) {
      GQueueBusy = false;
      if (next.Done) next.Done(kMrCancel);
      throw;
    }
    if (next.Done) next.Done(result);
  }
  GQueueBusy = false;
  return 0;
}

HWND QueueWindow() {
  static HWND window = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = QueueProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ZelMessageQueue";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  }();
  return window;
}
}  // namespace

void SetDialogOwner(HWND owner) {
  GOwner = owner;
  for (auto& form : Forms())
    SetWindowLongPtrW(form->Hwnd(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
}

HWND DialogOwner() { return GOwner; }

TInfoForm& InfoForm() { return FormAt(GDepth > 0 ? GDepth - 1 : 0); }

void DestroyDialogs() {
  Queue().clear();
  if (GDepth == 0) Forms().clear();
}

int ShowCommonError(const std::wstring& message) { return ShowMessage(TInfoForm::TVariant::Error, message, nullptr); }
int ShowCommonInfo(const std::wstring& message) { return ShowMessage(TInfoForm::TVariant::Info, message, nullptr); }
bool ShowCommonQuestion(const std::wstring& message) {
  return ShowMessage(TInfoForm::TVariant::Question, message, nullptr) == kMrOk;
}
int ShowCommonWarning(const std::wstring& message) {
  return ShowMessage(TInfoForm::TVariant::Warning, message, nullptr);
}
int ShowRebootPrompt(const std::wstring& message) {
  return ShowMessage(TInfoForm::TVariant::RebootPrompt, message, nullptr);
}

void QueueMessage(TInfoForm::TVariant variant, const std::wstring& message, std::function<void(int)> done,
                  const std::wstring& errMsgFull) {
  Queue().push_back(TQueued{variant, message, errMsgFull, std::move(done)});
  PostMessageW(QueueWindow(), kMsgShowQueue, 0, 0);
}

bool MessagePending() { return GDepth > 0 || !Queue().empty(); }

void CancelMessages() {
  ++GGeneration;
  for (size_t i = 0; i < GDepth && i < Forms().size(); ++i)
    if (Forms()[i]->InModal() && Forms()[i]->ModalResult() == kMrNone) Forms()[i]->SetModalResult(kMrCancel);
  std::deque<TQueued> queued;
  queued.swap(Queue());
  for (TQueued& q : queued)
    if (q.Done) q.Done(kMrCancel);
}

}  // namespace zel::ui
