// The widgets driven by real window messages on the bench's display.
#include <gtest/gtest.h>
#include <vector>

#include "WidgetTestKit.h"
#include "core/DebugLog.h"
#include "tests/support/TestSupport.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/Gauge.h"
#include "ui/widgets/Grid.h"
#include "ui/widgets/Panel.h"
#include "ui/widgets/PictureBox.h"
#include "ui/widgets/Region.h"

namespace zel::ui {
namespace {

using test::Pump;
using test::SendMouse;

constexpr DWORD kBlue = 0x0000C8, kGreen = 0x00C800, kRed = 0xC80000;  // the test buttons' states

TEST(Picture, LoadsPngAndGifResourcesByNameInAnyCase) {
  TPicture png = LoadPngResource(L"btn_test_na");
  ASSERT_FALSE(png.Empty());
  EXPECT_EQ(40, png.Width());
  EXPECT_EQ(20, png.Height());
  EXPECT_EQ(0xFF0000C8u, png.Pixel(3, 3));
  TPicture gif = LoadGifResource(L"TEX_FORE");
  ASSERT_FALSE(gif.Empty());
  EXPECT_EQ(0xFF00A000u, gif.Pixel(0, 0));
  EXPECT_EQ(0xFF007800u, gif.Pixel(1, 0));
}

TEST(Picture, MissingOrBrokenPictureIsEmptyAndLogged) {
  test::TTempDir dir;
  SetDebugLogFile(dir.File(L"debug.log"));
  SetDebugMode(true);
  TPicture missing = LoadPngResource(L"no_such_picture");
  TPicture broken = LoadPngResource(L"not_a_picture");
  SetDebugMode(false);
  EXPECT_TRUE(missing.Empty());
  EXPECT_TRUE(broken.Empty());
  const std::string log = test::ReadFileBytes(dir.File(L"debug.log"));
  EXPECT_NE(std::string::npos, log.find("Resource no_such_picture not found")) << log;

  // An empty picture draws nothing and a picture box keeps working without it.
  test::THost host;
  TPictureBox box;
  ASSERT_TRUE(box.Create(host.Hwnd(), 0, 0, 20, 20, L"no_such_picture"));
  EXPECT_TRUE(box.Picture().Empty());
  EXPECT_EQ(0xFFFFFFu, test::TRender(box.Hwnd()).Pixel(5, 5));
}

std::vector<DWORD> AllPixels(HWND window) {
  test::TRender render(window);
  std::vector<DWORD> pixels;
  for (int y = 0; y < render.Height(); ++y)
    for (int x = 0; x < render.Width(); ++x) pixels.push_back(render.Pixel(x, y));
  return pixels;
}

// The program lets go of its resource pictures while hidden to the notification area: each comes
// back from the program's file, unchanged, on its next use, however often that repeats.
TEST(Picture, ReleasedResourcePicturesComeBackUnchanged) {
  test::THost host;
  TPictureBox box;
  ASSERT_TRUE(box.Create(host.Hwnd(), 0, 0, 40, 20, L"btn_test_na"));
  TSkinButton button;
  ASSERT_TRUE(button.Create(host.Hwnd(), 0, 30, 0, 0, L"btn_test", L"Scan"));
  TPicture moved = LoadGifResource(L"TEX_FORE");
  TPicture texture = std::move(moved);  // the picture moves; its release must follow it
  const std::vector<DWORD> boxBefore = AllPixels(box.Hwnd()), buttonBefore = AllPixels(button.Hwnd());
  ASSERT_EQ(kBlue, boxBefore[3 * 40 + 3]);
  EXPECT_GT(DecodedResourcePictureBytes(), 0u);

  for (int round = 0; round < 3; ++round) {
    ReleaseResourcePictures();
    ReleaseResourcePictures();  // twice without a use in between
    EXPECT_EQ(0u, DecodedResourcePictureBytes());
    EXPECT_FALSE(box.Picture().Decoded());
    EXPECT_FALSE(texture.Decoded());
    // Sizes stay known for layout without decoding.
    EXPECT_EQ(40, box.Picture().Width());
    EXPECT_EQ(20, box.Picture().Height());
    EXPECT_FALSE(box.Picture().Empty());
    EXPECT_EQ(boxBefore, AllPixels(box.Hwnd()));
    EXPECT_EQ(buttonBefore, AllPixels(button.Hwnd()));
    EXPECT_EQ(0xFF007800u, texture.Pixel(1, 0));
    EXPECT_TRUE(box.Picture().Decoded());
  }
  // A picture gone is no longer counted; one read from bytes is never released (no file behind it).
  const size_t withTexture = DecodedResourcePictureBytes();
  texture = TPicture();
  EXPECT_LT(DecodedResourcePictureBytes(), withTexture);
  HRSRC info = FindResourceW(nullptr, L"btn_test_a", MAKEINTRESOURCEW(10));
  ASSERT_NE(nullptr, info);
  TPicture copy = TPicture::FromBytes(LockResource(LoadResource(nullptr, info)), SizeofResource(nullptr, info));
  ReleaseResourcePictures();
  EXPECT_TRUE(copy.Decoded());
  EXPECT_EQ(0xFF00C800u, copy.Pixel(3, 3));
}

TEST(Region, MaskPixelsOfTheTopLeftColourAreOutside) {
  TRegion region = RegionFromBitmapResource(L"mask_test");
  ASSERT_TRUE(region.IsValid());
  struct {
    int X, Y;
    bool Inside;
  } cases[] = {{0, 0, false}, {1, 1, false}, {2, 1, true}, {7, 4, true}, {8, 4, false},
               {7, 5, false}, {9, 0, true},  {8, 0, false}, {4, 3, true}};
  for (const auto& c : cases)
    EXPECT_EQ(c.Inside, PtInRegion(region.Get(), c.X, c.Y) != FALSE) << c.X << "," << c.Y;
  RECT box;
  GetRgnBox(region.Get(), &box);
  EXPECT_EQ(2, box.left);
  EXPECT_EQ(0, box.top);
  EXPECT_EQ(10, box.right);
  EXPECT_EQ(5, box.bottom);

  // Installed as a window region, the window owns it.
  test::THost host(10, 6);
  ASSERT_TRUE(SetWindowRegion(host.Hwnd(), std::move(region), true));
  TRegion copy(CreateRectRgn(0, 0, 0, 0));
  ASSERT_NE(ERROR, GetWindowRgn(host.Hwnd(), copy.Get()));
  EXPECT_TRUE(PtInRegion(copy.Get(), 9, 0));
  EXPECT_FALSE(PtInRegion(copy.Get(), 0, 0));
  EXPECT_TRUE(RegionFromBitmapResource(L"no_such_mask").Get() == nullptr);
}

// The three states and the caption's 1-pixel move, whether the pointer is on the picture or on
// its caption: the caption is part of the button.
TEST(SkinButton, StatesCaptionMoveAndOneClickHandlerForPictureAndCaption) {
  test::THost host;
  for (bool viaCaption : {false, true}) {
    SCOPED_TRACE(viaCaption ? "caption" : "picture");
    TSkinButton button;
    ASSERT_TRUE(button.Create(host.Hwnd(), 10, 10, 0, 0, L"btn_test", L"Scan"));
    EXPECT_EQ(40, button.Width());
    EXPECT_EQ(L"Scan", button.Text());
    EXPECT_EQ(L"Scan", button.Caption().Text());
    int clicks = 0;
    button.OnClick = [&] { ++clicks; };
    HWND target = viaCaption ? button.Caption().Hwnd() : button.Hwnd();
    const RECT label = button.Caption().Bounds();
    auto pictureColour = [&] { return test::TRender(button.Hwnd()).Pixel(1, 1); };

    EXPECT_EQ(kBlue, pictureColour());
    SendMouse(target, WM_MOUSEMOVE, 5, 5);
    EXPECT_EQ(L"btn_test_a", button.PictureName());
    EXPECT_EQ(kGreen, pictureColour());

    SendMouse(target, WM_LBUTTONDOWN, 5, 5);
    EXPECT_EQ(L"btn_test_dn", button.PictureName());
    EXPECT_EQ(kRed, pictureColour());
    RECT down = button.Caption().Bounds();
    EXPECT_EQ(label.left + 1, down.left);
    EXPECT_EQ(label.top + 1, down.top);
    EXPECT_EQ(0, clicks);

    SendMouse(target, WM_LBUTTONUP, 5, 5);
    EXPECT_EQ(L"btn_test_na", button.PictureName());
    RECT up = button.Caption().Bounds();
    EXPECT_EQ(label.left, up.left);
    EXPECT_EQ(label.top, up.top);
    EXPECT_EQ(1, clicks);

    // Released outside: no click, caption back in place.
    SendMouse(target, WM_LBUTTONDOWN, 5, 5);
    SendMouse(target, WM_LBUTTONUP, 500, 500);
    EXPECT_EQ(1, clicks);
    EXPECT_EQ(label.left, button.Caption().Bounds().left);

    SendMouse(target, WM_MOUSEMOVE, 5, 5);
    SendMouse(target, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(L"btn_test_na", button.PictureName());
  }
}

TEST(SkinButton, LongCaptionIsDrawnSmallerToFit) {
  test::THost host;
  TSkinButton button;
  ASSERT_TRUE(button.Create(host.Hwnd(), 0, 0, 40, 20, L"btn_test", L"OK"));
  const int shortHeight = button.Caption().MeasureText().cy;
  button.SetCaption(L"Wwww");
  EXPECT_LE(button.Caption().MeasureText().cx, 34);
  EXPECT_LT(button.Caption().MeasureText().cy, shortHeight);
}

TEST(SkinButton, MissingPicturesLeaveAWorkingButton) {
  test::THost host;
  TSkinButton button;
  ASSERT_TRUE(button.Create(host.Hwnd(), 0, 0, 50, 20, L"btn_absent", L"OK"));
  int clicks = 0;
  button.OnClick = [&] { ++clicks; };
  SendMessageW(button.Hwnd(), BM_CLICK, 0, 0);
  EXPECT_EQ(1, clicks);
}

TEST(Label, LinkClickAndTextDrawnInItsColour) {
  test::THost host;
  TLabel link;
  ASSERT_TRUE(link.Create(host.Hwnd(), 10, 10, 150, 20, L"www.example.test"));
  link.SetLink(true);
  link.SetColor(RGB(255, 0, 0));
  int clicks = 0;
  link.OnClick = [&] { ++clicks; };
  SendMouse(link.Hwnd(), WM_LBUTTONDOWN, 3, 3);
  SendMouse(link.Hwnd(), WM_LBUTTONUP, 3, 3);
  EXPECT_EQ(1, clicks);
  // Somewhere in the label a red pixel, on the host's white.
  test::TRender render(link.Hwnd());
  bool red = false;
  for (int y = 0; y < render.Height() && !red; ++y)
    for (int x = 0; x < render.Width() && !red; ++x) red = render.Pixel(x, y) == 0xFF0000;
  EXPECT_TRUE(red);
  EXPECT_EQ(0xFFFFFFu, render.Pixel(149, 0));

  // Word wrap makes a long text taller, never wider.
  TLabel message;
  ASSERT_TRUE(message.Create(host.Hwnd(), 0, 40, 200, 10, std::wstring(60, L'w') + L" " + std::wstring(60, L'x')));
  message.SetWordWrap(true);
  message.AutoSize();
  EXPECT_EQ(200, message.Width());
  EXPECT_GT(message.Height(), 20);
}

TEST(CheckBox, ClicksSpaceAndStateMessages) {
  test::THost host;
  TCheckBox box;
  ASSERT_TRUE(box.Create(host.Hwnd(), 10, 10, 150, 20, L"Run at start"));
  std::vector<bool> changes;
  box.OnChange = [&](bool on) { changes.push_back(on); };
  SendMouse(box.Hwnd(), WM_LBUTTONDOWN, 5, 5);
  SendMouse(box.Hwnd(), WM_LBUTTONUP, 5, 5);
  EXPECT_EQ(BST_CHECKED, SendMessageW(box.Hwnd(), BM_GETCHECK, 0, 0));
  PostMessageW(box.Hwnd(), WM_KEYUP, VK_SPACE, 0);
  Pump();
  EXPECT_FALSE(box.Checked());
  SendMessageW(box.Hwnd(), BM_CLICK, 0, 0);
  EXPECT_EQ((std::vector<bool>{true, false, true}), changes);
  // Set by the program: no change event.
  SendMessageW(box.Hwnd(), BM_SETCHECK, BST_UNCHECKED, 0);
  EXPECT_FALSE(box.Checked());
  EXPECT_EQ(3u, changes.size());
}

TEST(Gauge, TextFormats) {
  struct {
    const wchar_t* Format;
    int Percent;
    const wchar_t* Text;
  } cases[] = {
      {L"%d%%", 45, L"45%"},       {L"%d%%", 0, L"0%"},           {L"", 50, L""},
      {L"Step %d of 5", 3, L"Step 3 of 5"}, {L"%s %n %x", 7, L"%s %n %x"},  // never a printf format
      {L"100%", 1, L"100%"},       {L"%d/%d", 9, L"9/9"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Text, FormatGaugeText(c.Format, c.Percent)) << c.Format;

  test::THost host;
  TGauge gauge;
  ASSERT_TRUE(gauge.Create(host.Hwnd(), 10, 10, 200, 20));
  gauge.SetTextures(LoadGifResource(L"tex_fore"), LoadGifResource(L"tex_back"));
  gauge.SetRange(0, 200);
  gauge.SetValue(50);
  EXPECT_EQ(L"25%", gauge.Text());
  gauge.SetValue(999);  // clamped
  EXPECT_EQ(L"100%", gauge.Text());
  gauge.SetValue(100);
  test::TRender render(gauge.Hwnd());
  // Fore texture on the done half, back texture on the rest (top row, away from the text).
  EXPECT_EQ(0x00A000u, render.Pixel(0, 0));
  auto isBack = [](DWORD p) { return p == 0xDCDCDC || p == 0xC8C8C8; };
  EXPECT_TRUE(isBack(render.Pixel(198, 0))) << std::hex << render.Pixel(198, 0);
  EXPECT_TRUE(isBack(render.Pixel(101, 0))) << std::hex << render.Pixel(101, 0);
  gauge.SwapTextures();
  EXPECT_TRUE(isBack(test::TRender(gauge.Hwnd()).Pixel(0, 0)));
}

// The geometry of the result grid: 51, 532, 152, 13 wide, 60-pixel rows.
TEST(Grid, HitTestingAndScrolling) {
  test::THost host(800, 400);
  TStringGrid grid;
  ASSERT_TRUE(grid.Create(host.Hwnd(), 0, 0, 748, 360, L"drivers"));
  grid.SetColCount(4);
  const int widths[] = {51, 532, 152, 13};
  for (int c = 0; c < 4; ++c) grid.SetColWidth(c, widths[c]);
  grid.SetRowHeight(60);
  grid.SetRowCount(10);
  struct {
    int X, Y;
    bool Hit;
    int Col, Row;
  } cases[] = {{0, 0, true, 0, 0},      {50, 59, true, 0, 0},    {51, 60, true, 1, 1},
               {582, 130, true, 1, 2},  {583, 130, true, 2, 2},  {747, 359, true, 3, 5},
               {748, 10, false, -1, -1}, {-1, 10, false, -1, -1}};
  for (const auto& c : cases) {
    int col = 0, row = 0;
    EXPECT_EQ(c.Hit, grid.MouseToCell(c.X, c.Y, col, row)) << c.X << "," << c.Y;
    EXPECT_EQ(c.Col, col) << c.X << "," << c.Y;
    EXPECT_EQ(c.Row, row) << c.X << "," << c.Y;
  }
  // Below the last row there is no cell.
  grid.SetRowCount(2);
  int col, row;
  EXPECT_FALSE(grid.MouseToCell(10, 130, col, row));

  grid.SetRowCount(10);
  grid.SetVScrollVisible(true);
  int topChanges = 0;
  grid.OnTopRowChanged = [&] { ++topChanges; };
  grid.SetRow(9);  // scrolled into view
  EXPECT_EQ(9, grid.Row());
  EXPECT_EQ(10 - grid.VisibleRowCount(), grid.TopRow());
  ASSERT_TRUE(grid.MouseToCell(10, 5, col, row));
  EXPECT_EQ(grid.TopRow(), row);
  PostMessageW(grid.Hwnd(), WM_VSCROLL, SB_TOP, 0);
  Pump();
  EXPECT_EQ(0, grid.TopRow());
  EXPECT_EQ(2, topChanges);
  // The wheel goes to the owner when it asks for it.
  int wheel = 0;
  grid.OnMouseWheel = [&](int delta) { wheel += delta; };
  PostMessageW(grid.Hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  Pump();
  EXPECT_EQ(-WHEEL_DELTA, wheel);
}

TEST(Grid, OwnerDrawsEveryVisibleCellAndTheSelectedRow) {
  test::THost host;
  TStringGrid grid;
  ASSERT_TRUE(grid.Create(host.Hwnd(), 0, 0, 200, 100));
  grid.SetColCount(2);
  grid.SetColWidth(0, 50);
  grid.SetColWidth(1, 100);
  grid.SetRowHeight(40);
  grid.SetRowCount(5);
  grid.SetBackground(RGB(0xF5, 0xF8, 0xFA));
  grid.SetCellText(1, 1, L"Display adapters");
  grid.SetCellObject(0, 1, 7);
  EXPECT_EQ(7, grid.Cell(0, 1).Object);
  EXPECT_EQ(L"", grid.Cell(5, 9).Text);  // outside: empty, no fault
  std::vector<std::pair<int, int>> drawn;
  grid.OnDrawCell = [&](HDC dc, int c, int r, const RECT& rect, bool selected) {
    drawn.push_back({c, r});
    TGdiObject brush(CreateSolidBrush(selected ? RGB(255, 0, 0) : RGB(0, 0, 255)));
    FillRect(dc, &rect, brush.Brush());
  };
  grid.SetRow(1);
  test::TRender render(grid.Hwnd());
  // Rows 0..2 are (partly) visible: 6 cells, none of the rows below.
  EXPECT_EQ(6u, drawn.size());
  for (auto& d : drawn) EXPECT_LE(d.second, 2);
  EXPECT_EQ(0x0000FFu, render.Pixel(10, 10));
  EXPECT_EQ(0xFF0000u, render.Pixel(60, 50));
  EXPECT_EQ(0xF5F8FAu, render.Pixel(190, 10));  // right of the last column: background
  // A cell stays within its rectangle even when the owner draws past it.
  grid.OnDrawCell = [&](HDC dc, int, int, const RECT&, bool) {
    RECT all{0, 0, 1000, 1000};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  };
  EXPECT_EQ(0xF5F8FAu, test::TRender(grid.Hwnd()).Pixel(190, 10));
}

TEST(PageControl, ShowsOnePageWithoutTabs) {
  test::THost host;
  TPageControl pages;
  ASSERT_TRUE(pages.Create(host.Hwnd(), 0, 0, 300, 200, L"PgControl"));
  TPanel& first = pages.AddPage(L"TabSheet1");
  TPanel& second = pages.AddPage(L"TabSheet2");
  EXPECT_EQ(300, second.Width());  // no tab strip, no frame: the page fills the control
  EXPECT_EQ(200, second.Height());
  EXPECT_TRUE(first.Visible());
  EXPECT_FALSE(second.Visible());
  pages.SetActivePage(1);
  EXPECT_FALSE(first.Visible());
  EXPECT_TRUE(second.Visible());
  pages.SetActivePage(7);
  EXPECT_EQ(1, pages.ActivePage());
}

TEST(FramedControls, EditAndComboKeepTextAndDrawTheirBorderColour) {
  test::THost host;
  TEdit edit;
  ASSERT_TRUE(edit.Create(host.Hwnd(), 10, 10, 200, 24, L"proxy.local"));
  edit.SetBorderColor(RGB(0x06, 0x91, 0x10));
  EXPECT_EQ(L"proxy.local", edit.Text());
  int edits = 0;
  edit.OnChange = [&] { ++edits; };
  SetWindowTextW(edit.Control(), L"8080");
  Pump();
  EXPECT_EQ(1, edits);
  EXPECT_EQ(L"8080", edit.Text());
  EXPECT_EQ(0x069110u, test::TRender(edit.Hwnd()).Pixel(0, 0));

  TComboBox combo;
  ASSERT_TRUE(combo.Create(host.Hwnd(), 10, 50, 200, 24));
  combo.SetBorderColor(RGB(0xD0, 0xD0, 0xD0));
  combo.SetItems({L"Display", L"Network", L"Sound"});
  int chosen = -1;
  combo.OnChange = [&](int i) { chosen = i; };
  combo.SetItemIndex(2);
  EXPECT_EQ(L"Sound", combo.Text());
  // A user's choice arrives as the list's notification.
  SendMessageW(combo.Control(), CB_SETCURSEL, 1, 0);
  SendMessageW(combo.Hwnd(), WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo.Control()));
  EXPECT_EQ(1, chosen);
  EXPECT_EQ(0xD0D0D0u, test::TRender(combo.Hwnd()).Pixel(0, 0));
}

// Typed text follows the input face: live fields take a new face at once, a field's own face
// stays, and clearing it brings back the interface font.
TEST(FramedControls, FieldsFollowTheInputFace) {
  test::THost host;
  auto face = [](const TFramedControl& c) {
    LOGFONTW lf{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(c.Control(), WM_GETFONT, 0, 0)), sizeof(lf), &lf);
    return std::wstring(lf.lfFaceName);
  };
  TEdit edit, own;
  ASSERT_TRUE(edit.Create(host.Hwnd(), 10, 10, 200, 24));
  ASSERT_TRUE(own.Create(host.Hwnd(), 10, 40, 200, 24));
  TFontSpec spec;
  spec.Name = L"Tahoma";
  own.SetFont(spec);
  SetInputFontName(L"Meiryo UI");
  TComboBox later;
  ASSERT_TRUE(later.Create(host.Hwnd(), 10, 70, 200, 24));
  EXPECT_EQ(L"Meiryo UI", face(edit));
  EXPECT_EQ(L"Meiryo UI", face(later));
  EXPECT_EQ(L"Tahoma", face(own));
  SetInputFontName(L"");
  EXPECT_EQ(DefaultFontName(), face(edit));
  EXPECT_EQ(L"Tahoma", face(own));
}

TEST(Layered, FadeRunsToItsTarget) {
  test::THost host;
  TFader fader;
  bool done = false;
  fader.OnDone = [&] { done = true; };
  // The wait window's fade: steps of 15 from 0 pass 128 and stop at 135.
  fader.Start(host.Hwnd(), 0, 15, 128, 5, false);
  EXPECT_EQ(0, Opacity(host.Hwnd()));
  for (int i = 0; i < 200 && !done; ++i) test::PumpFor(5);
  EXPECT_TRUE(done);
  EXPECT_EQ(135, Opacity(host.Hwnd()));
  // A dialog's fade: steps of 20 up to 255 exactly.
  done = false;
  fader.Start(host.Hwnd(), 0, 20, 255, 1, true);
  for (int i = 0; i < 200 && !done; ++i) test::PumpFor(5);
  EXPECT_EQ(255, Opacity(host.Hwnd()));
}

}  // namespace
}  // namespace zel::ui
