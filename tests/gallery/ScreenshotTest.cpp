// Screenshots of the gallery in English, Russian and Japanese: saved under the build folder,
// none blank, and the Korean, Chinese and Japanese names drawn as letters, not as empty boxes.
#include <gtest/gtest.h>

#include <map>

#include "Shot.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/WidgetTestKit.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/Panel.h"

namespace zel::test {
namespace {

const wchar_t* const kShots[] = {L"widgets", L"error", L"warning", L"info", L"reboot", L"about", L"wait", L"chooser"};

// The most common colour's share of the picture, and the number of colours.
void ColourStats(const TImage& image, double& dominant, size_t& colours) {
  std::map<DWORD, size_t> counts;
  for (DWORD p : image.Pixels) ++counts[p];
  size_t most = 0;
  for (auto& c : counts) most = c.second > most ? c.second : most;
  dominant = image.Pixels.empty() ? 1.0 : static_cast<double>(most) / image.Pixels.size();
  colours = counts.size();
}

size_t Differences(const TImage& a, const TImage& b) {
  if (a.Width != b.Width || a.Height != b.Height) return a.Pixels.size() + b.Pixels.size();
  size_t n = 0;
  for (size_t i = 0; i < a.Pixels.size(); ++i) n += a.Pixels[i] != b.Pixels[i];
  return n;
}

// Runs the gallery and waits for it to end (at most two minutes). No pipes and no inherited
// handles: a helper process that Wine starts on the gallery's behalf would inherit a pipe and
// keep the reader waiting long after the gallery ended.
DWORD RunGallery(const std::wstring& commandLine) {
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  std::wstring cmd = commandLine;
  if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 0xFFFFFFFF;
  CloseHandle(pi.hThread);
  DWORD code = 0xFFFFFFFE;
  if (WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0)
    GetExitCodeProcess(pi.hProcess, &code);
  else
    TerminateProcess(pi.hProcess, code);
  CloseHandle(pi.hProcess);
  return code;
}

// A language name as the chooser draws it (white, underlined, 9 points on 404040).
TImage RenderChooserLabel(const std::wstring& text, int w, int h) {
  THost host(w + 10, h + 10);
  ui::TPanel panel;
  panel.Create(host.Hwnd(), 0, 0, w, h, ui::Rgb(0x404040));
  ui::TLabel label;
  label.Create(panel.Hwnd(), 0, 0, w, h, text);
  label.SetColor(RGB(255, 255, 255));
  label.SetLink(true);
  ui::TFontSpec font;
  font.Points = 9;
  label.SetFont(font);
  TRender render(label.Hwnd());
  TImage image;
  image.Width = render.Width();
  image.Height = render.Height();
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x) image.Pixels.push_back(render.Pixel(x, y));
  return image;
}

TEST(GalleryScreenshots, ThreeLanguagesNoneBlankAndCjkDrawnAsLetters) {
  const std::wstring gallery = EnvPath(L"ZEL_GALLERY");
  const std::wstring out = EnvPath(L"ZEL_SCREENSHOTS");
  ASSERT_FALSE(gallery.empty());
  CreateDirectoryW(out.c_str(), nullptr);
  struct {
    int Id;
    const wchar_t* Code;
  } languages[] = {{1, L"en1"}, {18, L"ru18"}, {17, L"ja17"}};
  // Language n's name stands in the chooser at column (n - 1) / 6, row (n - 1) % 6.
  struct {
    int Id;
    std::wstring Name;
  } cjk[] = {{15, L"\uD55C\uAD6D\uC5B4"}, {16, L"\u7B80\u4F53\u4E2D\u6587"}, {17, L"\u65E5\u672C\u8A9E"}};
  const int labelX[3] = {39, 158, 278}, labelW[3] = {82, 83, 83};
  for (const auto& language : languages) {
    SCOPED_TRACE(testing::Message() << "language " << language.Id);
    ASSERT_EQ(0u, RunGallery(L"\"" + gallery + L"\" --lang " + std::to_wstring(language.Id) + L" --out \"" +
                             out + L"\""));
    for (const wchar_t* what : kShots) {
      const std::wstring file = out + L"\\gallery-" + language.Code + L"-" + what + L".png";
      TImage shot = LoadPng(file);
      ASSERT_GT(shot.Width, 100) << "missing or empty: " << std::string(file.begin(), file.end());
      // Without a compositor Wine shows the wait window's translucent black as solid black.
      if (std::wstring(what) == L"wait") continue;
      double dominant = 0;
      size_t colours = 0;
      ColourStats(shot, dominant, colours);
      EXPECT_LT(dominant, 0.97) << std::string(file.begin(), file.end());
      EXPECT_GT(colours, 8u) << std::string(file.begin(), file.end());
      if (std::wstring(what) != L"chooser") continue;
      for (const auto& c : cjk) {
        const int col = (c.Id - 1) / 6, row = (c.Id - 1) % 6;
        TImage drawn = shot.Crop(labelX[col], 5 + row * 30, labelW[col], 20);
        TImage boxes = RenderChooserLabel(std::wstring(c.Name.size(), L'\u0378'), labelW[col], 20);
        TImage letters = RenderChooserLabel(c.Name, labelW[col], 20);
        // The reference renders must differ themselves, or the comparison proves nothing.
        ASSERT_GT(Differences(boxes, letters), 40u) << "this process draws CJK as boxes";
        EXPECT_GT(Differences(drawn, boxes), 40u) << "language " << c.Id << " drawn as empty boxes";
        EXPECT_LT(Differences(drawn, letters), Differences(drawn, boxes)) << "language " << c.Id;
      }
    }
  }
}

}  // namespace
}  // namespace zel::test
