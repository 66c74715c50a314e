// The overview page: what the machine is, when it was last scanned and how many drivers are out
// of date, and the scan button.
#include "ui/main/OverviewPage.h"

#include "ui/lang/Lang.h"
#include "ui/main/ControlIds.h"

namespace zel::ui {

namespace {

std::wstring T(const wchar_t* id) { return lang::Text(L"TMainForm", id); }

// The system's long date and time formats, as the overview shows the last scan.
std::wstring LongDateTimeText(TDateTime when) {
  // Days since 30 December 1899 to a SYSTEMTIME through the file time scale.
  const double kEpochDiffDays = 109205.0;  // 1601-01-01 to 1899-12-30
  ULONGLONG ticks = static_cast<ULONGLONG>((when + kEpochDiffDays) * 864000000000.0);
  FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(&ft, &st)) return L"";
  wchar_t date[128] = L"", time[64] = L"";
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_LONGDATE, &st, nullptr, date, 128);
  GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, time, 64);
  return std::wstring(date) + L" " + time;
}

}  // namespace

void TOverviewPage::Build(TPanel& page) {
  HWND p = page.Hwnd();
  MakeTitle(FTitle1, p, 30, 20, 420);
  MakeTitle(FTitle2, p, 490, 20, 240);
  for (int i = 0; i < 7; ++i) {
    FFactNames[i].Create(p, 30, 62 + i * 26, 115, 20, L"");
    FFactNames[i].SetColor(Rgb(0x606870));
    FFactValues[i].Create(p, 150, 62 + i * 26, 320, 20, L"");
    TFontSpec f;
    f.Points = 9;
    FFactValues[i].SetFont(f);
    FFactValues[i].SetColor(Rgb(0x1E1E1E));
    ids::SetId(FFactValues[i].Hwnd(), ids::kFactValue + i);
  }
  FStatus.Create(p, 562, 56, 96, 96);
  FLastScan.Create(p, 490, 162, 250, 60, L"");
  FLastScan.SetWordWrap(true);
  FLastScan.SetAlign(TAlign::Center);
  FLastScanDate.Create(p, 490, 184, 250, 18, L"");
  FLastScanDate.SetAlign(TAlign::Center);
  FOutdated.Create(p, 490, 210, 170, 18, L"");
  FOutdated.SetAlign(TAlign::Right);
  FOutdatedCount.Create(p, 666, 208, 70, 22, L"");
  TFontSpec big;
  big.Points = 11;
  big.Bold = true;
  FOutdatedCount.SetFont(big);
  FOutdatedCount.SetColor(Rgb(0xF51607));
  FHint.Create(p, 30, 262, 690, 40, L"");
  FHint.SetWordWrap(true);
  FHint.SetColor(Rgb(0xC05000));
  FBtnScan.Create(p, 249, 360, 250, 40, L"btn_250_40_green", L"");
  ids::SetId(FStatus.Hwnd(), ids::kStatusPicture);
  ids::SetId(FLastScan.Hwnd(), ids::kLastScan);
  ids::SetId(FLastScanDate.Hwnd(), ids::kLastScanDate);
  ids::SetId(FOutdatedCount.Hwnd(), ids::kOutdatedCount);
  ids::SetId(FBtnScan.Hwnd(), ids::kScanNow);
  FBtnScan.OnClick = [this] { FHost.ScanFromButton(); };
}

void TOverviewPage::ApplyTexts() {
  FTitle1.SetText(T(L"ts4LabelTitle1.Caption"));
  FTitle2.SetText(T(L"ts4LabelTitle2.Caption"));
  FitTitle(FTitle1);
  FitTitle(FTitle2);
  static const wchar_t* const kFacts[7] = {L"ts4LabelMaker.Caption",  L"ts4LabelModel.Caption",
                                           L"ts4LabelCPU.Caption",    L"ts4LabelBoard.Caption",
                                           L"ts4LabelMemory.Caption", L"ts4LabelWindows.Caption",
                                           L"ts4LabelDevices.Caption"};
  for (int i = 0; i < 7; ++i) FFactNames[i].SetText(T(kFacts[i]));
  FOutdated.SetText(T(L"ts4LabelOutdated.Caption"));
  FHint.SetText(T(L"ts4LabelHint.Caption"));
  FBtnScan.SetCaption(T(L"ts4BtnScanNowLb.Caption"));
}

void TOverviewPage::SetStatusImage(int status) {
  static const wchar_t* const names[] = {L"status_red", L"status_yellow", L"status_green"};
  if (status >= 1 && status <= 3) FStatus.LoadPicture(names[status - 1]);
}

void TOverviewPage::Show() {
  const TSysInfo& info = FHost.Info();
  const TSettings& settings = FHost.Settings();
  const std::wstring facts[7] = {info.CompManuf, info.CompModel, info.CPUName, info.MBProdName,
                                 info.PhysMem, info.WindowsTypeEx.FullName, std::to_wstring(FHost.Devices().Count())};
  for (int i = 0; i < 7; ++i) FFactValues[i].SetText(facts[i].empty() ? L"-" : facts[i]);
  bool scanned = settings.LastScanDatei != 0;
  TFontSpec f;
  f.Bold = scanned;
  FLastScan.SetFont(f);
  if (scanned) {
    FLastScan.SetText(T(L"ts4LabelLastScan.Caption"));
    FLastScanDate.SetText(LongDateTimeText(settings.LastScanDatei));
    FOutdatedCount.SetText(std::to_wstring(settings.odDrivers));
  } else {
    FLastScan.SetText(lang::Msg(L"strrsSystemNotScanned") + L"\r\n\r\n" + T(L"ts4Label119.Caption"));
  }
  FLastScan.SetBounds(490, 162, 250, scanned ? 20 : 90);
  FLastScanDate.Show(scanned);
  FOutdated.Show(scanned);
  FOutdatedCount.Show(scanned);
  FHint.Show(scanned && settings.odDrivers != 0);
  int status = !scanned ? 1 : settings.odDrivers == 0 ? 3 : settings.odDrivers <= 5 ? 2 : 1;
  SetStatusImage(status);
}

}  // namespace zel::ui
