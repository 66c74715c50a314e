#include "ui/dialogs/SetLangForm.h"

#include "ui/lang/Lang.h"
#include "ui/widgets/Region.h"

namespace zel::ui {

namespace {
const int kFlagX[3] = {6, 125, 245};
const int kLabelX[3] = {39, 158, 278};
constexpr int kCornerX = 327, kCornerY = 177;
}  // namespace

TSetLangForm::TSetLangForm(HWND owner) {
  CreateForm(L"TSetLangForm", owner, kWidth, kHeight, L"", Rgb(0x404040), true);
  SetText(lang::Text(L"TSetLangForm", L"Caption"));
  SetOpacity(Hwnd(), 230);
  TRegion region = RegionFromBitmapResource(L"setlang_rgn_mask");
  if (region.IsValid()) {
    FOutline.Attach(CreateRectRgn(0, 0, 0, 0));
    CombineRgn(FOutline.Get(), region.Get(), nullptr, RGN_COPY);
    FHasRegion = SetWindowRegion(Hwnd(), std::move(region), false);
  }
  const auto& languages = lang::Languages();
  TFontSpec font;
  font.Points = 9;
  for (int n = 1; n <= 18; ++n) {
    const int col = (n - 1) / 6, row = (n - 1) % 6;
    const int y = 5 + row * 30;
    auto flag = std::make_unique<TPictureBox>();
    flag->Create(Hwnd(), kFlagX[col], y, 24, 18, L"flag_" + std::to_wstring(n));
    flag->OnClick = [this, n] { Choose(n); };
    auto label = std::make_unique<TLabel>();
    const std::wstring name = n <= static_cast<int>(languages.size()) ? languages[static_cast<size_t>(n - 1)].Name
                                                                       : std::to_wstring(n);
    label->Create(Hwnd(), kLabelX[col], y, (col == 2 ? kWidth - 4 : kFlagX[col + 1] - 4) - kLabelX[col], 20, name);
    label->SetColor(RGB(255, 255, 255));
    label->SetLink(true);
    label->SetFont(font);
    SetWindowLongPtrW(label->Hwnd(), GWLP_ID, n);
    label->OnClick = [this, n] { Choose(n); };
    FFlags.push_back(std::move(flag));
    FLabels.push_back(std::move(label));
  }
  FCornerButton.Create(Hwnd(), kCornerX, kCornerY, 38, 20, L"btn_flags_closed_na");
  FCornerFlag.Create(FCornerButton.Hwnd(), 4, 1, 24, 18, L"flag_" + std::to_wstring(lang::ActiveLanguage()));
  FCornerButton.OnClick = [this] { Close(); };
  FCornerFlag.OnClick = [this] { Close(); };
}

TSetLangForm::~TSetLangForm() = default;

void TSetLangForm::ShowAt(const RECT& button) {
  FCornerFlag.LoadPicture(L"flag_" + std::to_wstring(lang::ActiveLanguage()));
  // Right edges line up; the bottom edge lies 20 pixels below the button's top.
  MoveTo(button.right - kWidth, button.top - kHeight + 20);
  ShowWindow(Hwnd(), SW_SHOW);
  SetForegroundWindow(Hwnd());
}

void TSetLangForm::Choose(int id) {
  if (!lang::SetActiveLanguage(id)) return;
  if (OnLanguageChosen) OnLanguageChosen(id);
  Close();
}

void TSetLangForm::Closed() {
  FCornerFlag.LoadPicture(L"flag_" + std::to_wstring(lang::ActiveLanguage()));
  if (OnLeave) OnLeave();
}

LRESULT TSetLangForm::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE && Visible()) {
    // Losing the focus closes the chooser, as a click on its corner button does.
    Close();
    return 0;
  }
  return TForm::HandleMessage(msg, wParam, lParam);
}

void TSetLangForm::PaintBackground(HDC dc, const RECT&) {
  if (!FOutline.IsValid()) return;
  TGdiObject line(CreateSolidBrush(Rgb(0xD0D0D0)));
  FrameRgn(dc, FOutline.Get(), line.Brush(), 1, 1);
}

}  // namespace zel::ui
