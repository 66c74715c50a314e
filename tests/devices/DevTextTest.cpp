#include <gtest/gtest.h>

#include "devices/ClassTables.h"
#include "devices/DevText.h"
#include "devices/FriendlyDate.h"

namespace zel {
namespace {

TEST(ShortenTextTest, OnlyTextsOver250CharactersAreCutTo20) {
  EXPECT_EQ(ShortenText(std::wstring(250, L'a')), std::wstring(250, L'a'));
  EXPECT_EQ(ShortenText(std::wstring(251, L'a')), std::wstring(20, L'a') + L"...");
  EXPECT_EQ(ShortenText(L""), L"");
}

TEST(FriendlyDateTest, PartsByOrder) {
  using K = TDateParts;
  struct {
    const wchar_t* text;
    int order;
    K::TKind kind;
    int y, m, d;
  } cases[] = {
      {L"6-21-2006", 2, K::Valid, 2006, 6, 21},
      {L"2021-02-03", 1, K::Valid, 2021, 2, 3},
      {L"2-29-2020", 2, K::Valid, 2020, 2, 29},
      {L"2-29-2021", 2, K::Invalid, 0, 0, 0},  // not a leap year
      {L"13-1-2020", 2, K::Invalid, 0, 0, 0},
      {L"6-x-2006", 2, K::Invalid, 0, 0, 0},
      {L"2021-02", 1, K::Invalid, 0, 0, 0},  // no day
      {L"6-21-06", 2, K::Unknown, 0, 0, 0},  // two-digit year
      {L"6-21-20060", 2, K::Unknown, 0, 0, 0},
      {L"", 2, K::Unknown, 0, 0, 0},
      {L"2006-6-21", 2, K::Unknown, 0, 0, 0},   // year read from the wrong end
      {L"1-2-2020-5", 2, K::Unknown, 0, 0, 0},  // the third part runs to the end
  };
  for (const auto& c : cases) {
    TDateParts p = ParseFriendlyDate(c.text, c.order);
    EXPECT_EQ(p.Kind, c.kind) << c.text;
    if (c.kind == K::Valid) {
      EXPECT_EQ(p.Year, c.y) << c.text;
      EXPECT_EQ(p.Month, c.m) << c.text;
      EXPECT_EQ(p.Day, c.d) << c.text;
    }
  }
}

TEST(FriendlyDateTest, SystemShortDateForm) {
  std::wstring a = FormatFriendlyDate(L"6-21-2006", 2);
  EXPECT_EQ(a, FormatFriendlyDate(L"2006-06-21", 1));
  EXPECT_NE(a.find(L"2006"), std::wstring::npos) << a;
  EXPECT_NE(a.find(L"21"), std::wstring::npos) << a;
  EXPECT_EQ(FormatFriendlyDate(L"6-21-06", 2), L"unknown");
  EXPECT_EQ(FormatFriendlyDate(L"2-30-2020", 2), L"");
}

TEST(ClassTablesTest, ExcludedClassesAndPictures) {
  std::vector<std::wstring> excluded;
  int count = 0;
  GetExcludedClassGUIDs(excluded, count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(excluded[0], L"{71A27CDD-812A-11D0-BEC7-08002BE2092F}");
  EXPECT_EQ(excluded[1], L"{8ECC055D-047F-11D1-A537-0000F8753ED1}");
  EXPECT_EQ(excluded[2], L"{533C5B84-EC70-11D2-9505-00C04F79DEAF}");
  // Left out of the inventory, carried as pictures all the same.
  for (const auto& g : excluded) EXPECT_TRUE(HasClassPicture(g)) << g;

  EXPECT_EQ(ClassPictureGUIDs().size(), 66u);
  EXPECT_EQ(ClassPictureName(L"{4D36E97D-E325-11CE-BFC1-08002BE10318}"),
            L"4D36E97DE32511CEBFC108002BE10318_ICO32");
  EXPECT_TRUE(HasClassPicture(L"{00000000-0000-0000-0000-000000000000}"));
  EXPECT_TRUE(HasClassPicture(L"{4d36e97d-e325-11ce-bfc1-08002be10318}"));
  EXPECT_FALSE(HasClassPicture(L"{4D36E976-E325-11CE-BFC1-08002BE10318}"));
}

}  // namespace
}  // namespace zel
