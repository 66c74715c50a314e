#include "ui/dialogs/InfoForm.h"

#include <memory>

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
std::unique_ptr<TInfoForm>& InfoFormSlot() {
  static std::unique_ptr<TInfoForm> form;
  return form;
}
}  // namespace

void SetDialogOwner(HWND owner) {
  GOwner = owner;
  if (InfoFormSlot()) SetWindowLongPtrW(InfoFormSlot()->Hwnd(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
}

HWND DialogOwner() { return GOwner; }

TInfoForm& InfoForm() {
  if (!InfoFormSlot()) InfoFormSlot() = std::make_unique<TInfoForm>(GOwner);
  return *InfoFormSlot();
}

void DestroyDialogs() { InfoFormSlot().reset(); }

int ShowCommonError(const std::wstring& message) {
  return InfoForm().ShowVariant(TInfoForm::TVariant::Error, message);
}
int ShowCommonInfo(const std::wstring& message) {
  return InfoForm().ShowVariant(TInfoForm::TVariant::Info, message);
}
bool ShowCommonQuestion(const std::wstring& message) {
  return InfoForm().ShowVariant(TInfoForm::TVariant::Question, message) == kMrOk;
}
int ShowCommonWarning(const std::wstring& message) {
  return InfoForm().ShowVariant(TInfoForm::TVariant::Warning, message);
}
int ShowRebootPrompt(const std::wstring& message) {
  return InfoForm().ShowVariant(TInfoForm::TVariant::RebootPrompt, message);
}

}  // namespace zel::ui
