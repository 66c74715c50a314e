// The driver request page: asking the driver service for a driver the scan did not find (the
// exchange that sends it is RequestSend.cpp).
#include "ui/lang/Lang.h"
#include "ui/main/ControlIds.h"
#include "ui/main/RequestPage.h"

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

}  // namespace

std::vector<std::wstring> TRequestPage::DescriptionLines() const { return MemoLines(FDescription.Text()); }

HWND TRequestPage::Field(int i) const {
  const TFramedControl* fields[5] = {&FGroup, &FVendor, &FModel, &FWindows, &FDescription};
  return i >= 0 && i < 5 ? fields[i]->Control() : nullptr;
}

void TRequestPage::Build(TPanel& page) {
  HWND p = page.Hwnd();
  MakeTitle(FTitle, p, 30, 20, 690);
  ids::SetId(FTitle.Hwnd(), ids::kPageTitle + 0);
  FLabelInfo.Create(p, 30, 52, 690, 36, L"");
  FLabelInfo.SetWordWrap(true);
  const int tops[5] = {100, 132, 164, 196, 228};
  for (int i = 0; i < 5; ++i) {
    FCaptions[i].Create(p, 20, tops[i] + 3, 190, 18, L"");
    FCaptions[i].SetAlign(TAlign::Right);
  }
  FGroup.Create(p, 227, tops[0], 295, 24, true);
  FVendor.Create(p, 227, tops[1], 295, 24);
  FModel.Create(p, 227, tops[2], 295, 24);
  FWindows.Create(p, 227, tops[3], 295, 24, true);
  FWindows.SetItems(std::vector<std::wstring>(std::begin(kWindowsVersions), std::end(kWindowsVersions)));
  FDescription.Create(p, 227, tops[4], 295, 97, L"", true);
  FBtnSend.Create(p, 534, 415, 200, 30, L"btn_200_30_blue", L"");
  FBtnSend.OnClick = [this] {
    if (OnSend) OnSend();
  };
  for (int i = 0; i < 5; ++i) ids::SetId(Field(i), ids::kRequestField + i);
  ids::SetId(FBtnSend.Hwnd(), ids::kRequestSend);
}

void TRequestPage::Show(bool) {
  FBtnSend.Reset();
  for (int i = 0; i < 5; ++i) SetWindowTextW(Field(i), L"");
}

void TRequestPage::ApplyTexts() {
  auto t = [](const std::wstring& id) { return lang::Text(L"TMainForm", id); };
  FTitle.SetText(t(L"ts7LabelTitle.Caption"));
  FitTitle(FTitle);
  FLabelInfo.SetText(t(L"ts7LabelInfo.Caption"));
  for (int i = 0; i < 5; ++i) FCaptions[i].SetText(t(L"ts7Label" + std::to_wstring(i + 1) + L".Caption"));
  FBtnSend.SetCaption(t(L"ts7BtnRequestLb.Caption"));
  // The device groups are translated; what the user typed or chose stays as it is.
  const std::wstring group = FGroup.Text();
  std::vector<std::wstring> groups;
  for (int i = 1; i <= 24; ++i) groups.push_back(t(L"ts7ComboBox1.Item" + std::to_wstring(i)));
  FGroup.SetItems(groups);
  FGroup.SetText(group);
}

}  // namespace zel::ui
