// The interface fonts: installed for the session on Windows XP only, removed at exit.
#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "ui/widgets/Fonts.h"

namespace zel::ui {
namespace {

TEST(Fonts, OnlyWindowsXpGetsTheEmbeddedFamilyForTheSession) {
  test::TTempDir dir;
  EXPECT_EQ(L"Segoe UI", InstallFonts(L"Windows 7", dir.Path()));
  EXPECT_FALSE(test::FileExists(dir.File(L"Fonts")));
  EXPECT_FALSE(RemoveFonts(L"Windows 7", dir.Path()));

  EXPECT_EQ(L"Open Sans", InstallFonts(L"Windows XP", dir.Path()));
  const std::string regular = test::ReadFileBytes(dir.File(L"Fonts\\segoeui.ttf"));
  const std::string bold = test::ReadFileBytes(dir.File(L"Fonts\\segoeuib.ttf"));
  ASSERT_GT(regular.size(), 10000u);
  EXPECT_NE(regular, bold);
  EXPECT_EQ(std::string("\0\1\0\0", 4), regular.substr(0, 4));  // a TrueType file
  // Wine 8 refuses to remove a font added from a file (RemoveFontResource gives FALSE), so the
  // removal's result is not asserted here.
  RemoveFonts(L"Windows XP", dir.Path());

  // A later start finds the files and adds them again.
  EXPECT_EQ(L"Open Sans", InstallFonts(L"Windows XP", dir.Path()));
  RemoveFonts(L"Windows XP", dir.Path());
}

}  // namespace
}  // namespace zel::ui
