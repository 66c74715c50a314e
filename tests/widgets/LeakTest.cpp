// Creating and destroying every widget many times leaves the live-object counts where they were.
#include <gtest/gtest.h>

#include <memory>

#include "WidgetTestKit.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/Gauge.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/Panel.h"
#include "ui/widgets/PictureBox.h"
#include "ui/widgets/Region.h"

namespace zel::ui {
namespace {

// One of every widget, used and painted, then destroyed. leak keeps one object alive on purpose.
void UseEveryWidget(HWND parent, std::unique_ptr<TWindow>* leak = nullptr) {
  TPanel panel;
  panel.Create(parent, 0, 0, 300, 200, RGB(0xF5, 0xF8, 0xFA));
  panel.SetBackground(LoadGifResource(L"tex_back"));
  TSkinButton button;
  button.Create(panel.Hwnd(), 5, 5, 0, 0, L"btn_test", L"OK");
  TLabel label;
  label.Create(panel.Hwnd(), 5, 30, 100, 20, L"label");
  label.SetLink(true);
  TPictureBox picture;
  picture.Create(panel.Hwnd(), 5, 60, 40, 20, L"btn_test_a");
  TCheckBox check;
  check.Create(panel.Hwnd(), 5, 90, 100, 20, L"check");
  check.SetChecked(true);
  TEdit edit;
  edit.Create(panel.Hwnd(), 120, 5, 100, 22, L"edit");
  TComboBox combo;
  combo.Create(panel.Hwnd(), 120, 35, 100, 22);
  combo.SetItems({L"a", L"b"});
  TGauge gauge;
  gauge.Create(panel.Hwnd(), 120, 65, 100, 16);
  gauge.SetTextures(LoadGifResource(L"tex_fore"), LoadGifResource(L"tex_back"));
  gauge.SetValue(40);
  TStringGrid grid;
  grid.Create(panel.Hwnd(), 120, 90, 150, 100);
  grid.SetColCount(2);
  grid.SetRowCount(3);
  grid.SetCellText(0, 0, L"cell");
  TPageControl pages;
  pages.Create(panel.Hwnd(), 230, 5, 60, 60);
  pages.AddPage(L"one");
  pages.AddPage(L"two");
  pages.SetActivePage(1);
  TRegion region = RegionFromBitmapResource(L"mask_test");
  test::SendMouse(button.Hwnd(), WM_MOUSEMOVE, 2, 2);
  test::SendMouse(button.Hwnd(), WM_LBUTTONDOWN, 2, 2);
  test::SendMouse(button.Hwnd(), WM_LBUTTONUP, 2, 2);
  UpdateWindow(panel.Hwnd());
  RedrawWindow(panel.Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  test::TRender render(panel.Hwnd());
  if (leak) {
    auto kept = std::make_unique<TLabel>();
    kept->Create(parent, 0, 0, 10, 10, L"kept");
    *leak = std::move(kept);
  }
}

TEST(Leaks, EveryWidgetAHundredTimesLeavesTheCountsAsTheyWere) {
  test::THost host;
  UseEveryWidget(host.Hwnd());  // warm up: caches of the system and GDI+ start-up
  test::Pump();
  const auto before = test::TLiveSnapshot::Take();
  for (int i = 0; i < 100; ++i) UseEveryWidget(host.Hwnd());
  test::Pump();
  EXPECT_EQ("", test::TLiveSnapshot::Take().DiffFrom(before));
}

TEST(Leaks, TheCheckSeesADeliberateLeak) {
  test::THost host;
  const auto before = test::TLiveSnapshot::Take();
  std::unique_ptr<TWindow> leaked;
  UseEveryWidget(host.Hwnd(), &leaked);
  TGdiObject font = CreateUiFont(TFontSpec{});
  const std::string diff = test::TLiveSnapshot::Take().DiffFrom(before);
  EXPECT_NE(std::string::npos, diff.find("Window +1")) << diff;
  EXPECT_NE(std::string::npos, diff.find("GdiObject +2")) << diff;  // the font, the kept label's font
}

// Windows refuses to delete an object a DC still holds (the owner then leaks it); Wine deletes it
// anyway. The count sees it while a select guard watches the DC, also when the object got there
// by a plain SelectObject under the guard.
TEST(Leaks, TheCheckSeesAnOwnerReleasedWhileItsDCHoldsIt) {
  auto released = [] { return LiveCount(TLiveKind::GdiReleasedWhileSelected); };
  const LONG before = released();
  TMemoryDC dc;
  TGdiObject outlives = CreateUiFont(TFontSpec{});
  {
    TGdiObject first = CreateUiFont(TFontSpec{});
    TSelectObject guard(dc.Get(), first.Get());
    first.Reset();
    EXPECT_EQ(released(), before + 1) << "released through the guard's own selection";
    TGdiObject plain = CreateUiFont(TFontSpec{});
    SelectObject(dc.Get(), plain.Get());
    plain = CreateUiFont(TFontSpec{});  // the assignment releases the font the DC holds
    EXPECT_EQ(released(), before + 2) << "released after a plain SelectObject";
    guard.Select(outlives.Get());
    plain.Reset();  // no longer in the DC
    EXPECT_EQ(released(), before + 2);
  }
  // The guard has put the DC's own font back: releasing the other one now is right.
  outlives.Reset();
  EXPECT_EQ(released(), before + 2);
}

}  // namespace
}  // namespace zel::ui
