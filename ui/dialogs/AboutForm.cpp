#include "ui/dialogs/AboutForm.h"

#include "ui/lang/Lang.h"

namespace zel::ui {

TAboutForm::TAboutForm(HWND owner, const std::wstring& projUrl, const std::wstring& version,
                       const std::wstring& appDir)
    : FProjUrl(projUrl), FAppDir(appDir) {
  ShowPlainMessage = [this](const std::wstring& text) {
    MessageBoxW(Hwnd(), text.c_str(), L"Zelmarine", MB_OK | MB_ICONINFORMATION);
  };
  OpenAddress = [](const std::wstring& url) { OpenUrl(url); };
  CreateForm(L"TAboutForm", owner, kWidth, 300, L"");
  SetFrameColor(Rgb(0xD0D0D0));
  FHeader.Create(Hwnd(), kWidth);
  FHeader.SetIcon(L"ico_info");
  FHeader.CloseButton().OnClick = [this] { Close(); };
  const int w = kWidth - 30;
  FDescription.Create(Hwnd(), 15, 55, w, 20, L"");
  FDescription.SetWordWrap(true);
  FDescription.OnClick = [this] { ReloadTranslations(); };
  FLink.Create(Hwnd(), 15, 0, w, 18, projUrl);
  FLink.SetLink(true);
  FLink.SetColor(Rgb(0x1565C0));
  FLink.OnClick = [this] { OpenAddress(LinkTarget()); };
  FVersion.Create(Hwnd(), 15, 0, w, 18, L"");
  TFontSpec bold;
  bold.Bold = true;
  FVersion.SetFont(bold);
  FNotice.Create(Hwnd(), 15, 0, w, 20, L"");
  FNotice.SetWordWrap(true);
  FNotice.SetColor(Rgb(0x606060));
  FPublisher.Create(Hwnd(), 15, 0, w, 18, L"");
  FPublisher.SetColor(Rgb(0x606060));
  ApplyTexts();
  FHook = lang::AddChangeHook([this] { ApplyTexts(); });
  FVersion.SetText(lang::Text(L"TAboutForm", L"LabelVersion.Caption") + L" " + version);
}

TAboutForm::~TAboutForm() { lang::RemoveChangeHook(FHook); }

std::wstring TAboutForm::LinkTarget() const {
  return FProjUrl + L"?setlang=" + lang::ActiveLanguageCode() + L"&redir=/";
}

void TAboutForm::ApplyTexts() {
  FHeader.SetTitle(lang::Text(L"TAboutForm", L"Caption"));
  SetText(lang::Text(L"TAboutForm", L"Caption"));
  FDescription.SetText(lang::Text(L"TAboutForm", L"LabelDescription.Caption"));
  FNotice.SetText(lang::Text(L"TAboutForm", L"LabelNotice.Caption"));
  FPublisher.SetText(lang::Text(L"TAboutForm", L"LabelPublisher.Caption"));
  const std::wstring version = FVersion.Text();
  const size_t blank = version.rfind(L' ');
  if (blank != std::wstring::npos)
    FVersion.SetText(lang::Text(L"TAboutForm", L"LabelVersion.Caption") + version.substr(blank));
  if (Visible()) Prepare();
}

void TAboutForm::Prepare() {
  int y = 55;
  for (TLabel* label : {&FDescription, &FLink, &FVersion, &FNotice, &FPublisher}) {
    label->MoveTo(15, y);
    label->AutoSize();
    if (label == &FLink || label == &FVersion) label->SetBounds(15, y, kWidth - 30, label->Height());
    y += label->Height() + 12;
  }
  SetBounds(Bounds().left, Bounds().top, kWidth, y + 5);
  CenterOn(GetWindow(Hwnd(), GW_OWNER));
}

void TAboutForm::BeforeShow() {
  Prepare();
  FFader.Start(Hwnd(), 0, 20, 255, 1, true);
}

void TAboutForm::Closed() {
  FFader.Stop();
  SetOpacity(Hwnd(), 255);
}

void TAboutForm::ReloadTranslations() {
  // The store re-applies the language, so every window (this one too) reads its texts again.
  const std::wstring message = lang::LoadOverrideFiles(FAppDir);
  if (!message.empty()) ShowPlainMessage(message);
}

}  // namespace zel::ui
