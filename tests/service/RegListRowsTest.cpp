/*
 * Tests the text of installed-list rows: six fields joined by "###", namely device UID, driver
 * date, rank, code, result text and an entry day stored as a calendar day number. The tests pin
 * how DayNumber and FormatDayNumber map dates, how short, old-layout and unreadable rows are
 * parsed, and how DeleteOldRows ages rows by whole days from a fractional "now".
 */
#include "service/formats/RegListRows.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

TEST(RegListRows, DayNumbers) {
  // Day 1 is 0001-01-01, and kZeroDateDay is the number of 1899-12-30. The gaps across February
  // follow Gregorian rules: 2000 is a leap year (2 days), 1900 is not (1 day).
  EXPECT_EQ(DayNumber(1, 1, 1), 1);
  EXPECT_EQ(DayNumber(1899, 12, 30), kZeroDateDay);
  EXPECT_EQ(DayNumber(2000, 3, 1) - DayNumber(2000, 2, 28), 2);
  EXPECT_EQ(DayNumber(1900, 3, 1) - DayNumber(1900, 2, 28), 1);
  EXPECT_EQ(FormatDayNumber(1), L"0001-01-01");
  EXPECT_EQ(FormatDayNumber(kZeroDateDay), L"1899-12-30");
  EXPECT_EQ(FormatDayNumber(DayNumber(2024, 2, 29)), L"2024-02-29");
  EXPECT_EQ(FormatDayNumber(DayNumber(2000, 12, 31)), L"2000-12-31");
  EXPECT_EQ(FormatDayNumber(DayNumber(2001, 1, 1)), L"2001-01-01");
}

TEST(RegListRows, GetItemCutsFiveTimes) {
  struct Case {
    const wchar_t* row;
    const wchar_t* uid;
    const wchar_t* rank;
    uint32_t code;
    const wchar_t* text;
    int64_t day;
  } cases[] = {
      {L"PCI\\A###2016-11-05###FF01###3758096907###done###739000", L"PCI\\A", L"FF01",
       3758096907u, L"done", 739000},
      {L"u###d###r###-5###t###739000", L"u", L"r", 0, L"t", 739000},  // not a run: 0
      {L"u###d###r######t###", L"u", L"r", 0, L"t", kZeroDateDay},
      // The text holds "###": the day is "x###739000", which is no date.
      {L"u###d###r###0###a###x###739000", L"u", L"r", 0, L"a", kZeroDateDay},
      {L"old layout row", L"", L"", 0, L"", kZeroDateDay},
      {L"u###d", L"u", L"", 0, L"", kZeroDateDay},
  };
  for (const Case& c : cases) {
    TRegListItem it = RegList1_GetItem(c.row);
    EXPECT_EQ(it.DeviceUID, c.uid) << c.row;
    EXPECT_EQ(it.Rank, c.rank) << c.row;
    EXPECT_EQ(it.Code, c.code) << c.row;
    EXPECT_EQ(it.Text, c.text) << c.row;
    EXPECT_EQ(it.EntryDay, c.day) << c.row;
  }
  // A code that is not a number, or that needs more than 32 bits (4294967296), throws, while an
  // unreadable day does not throw.
  EXPECT_THROW(RegList1_GetItem(L"u###d###r###abc###t###1"), EConvertError);
  EXPECT_THROW(RegList1_GetItem(L"u###d###r###4294967296###t###1"), EConvertError);
  std::wstring log;
  // The unreadable day is reported through the optional log callback, in exactly this text.
  RegList1_GetItem(L"u###d###r###0###t###x y", [&](const std::wstring& l) { log += l; });
  EXPECT_EQ(log, L"  RegList1_GetItem Can not convert date x y Integer date: x y");
  // Overlapping matches count, so "####" holds two separators.
  EXPECT_EQ(CountRowSeparators(L"a####b"), 2u);
}

TEST(RegListRows, DeleteOldRowsByWholeDays) {
  const int64_t today = DayNumber(2026, 12, 13);
  // Midday of today. With a limit of 30, rows from today and from 29 days back stay and the row
  // from 30 days back goes. Old-layout and unreadable rows always go, a limit of 1 keeps only
  // today's row, and 0 keeps nothing.
  const double now = static_cast<double>(today) + 0.5;
  std::vector<std::wstring> rows = {
      FormatRegListRow(L"today", L"d", L"r", 0, L"t", today),
      FormatRegListRow(L"day29", L"d", L"r", 0, L"t", today - 29),
      FormatRegListRow(L"day30", L"d", L"r", 0, L"t", today - 30),
      L"old layout row",
      L"u###d###r###abc###t###" + std::to_wstring(today),  // unreadable: goes
  };
  std::vector<std::wstring> kept = rows;
  DeleteOldRows(kept, 30, now);
  EXPECT_EQ(kept, (std::vector<std::wstring>{rows[0], rows[1]}));
  kept = rows;
  DeleteOldRows(kept, 1, now);
  EXPECT_EQ(kept, (std::vector<std::wstring>{rows[0]}));
  DeleteOldRows(kept, 0, now);
  EXPECT_TRUE(kept.empty());
}

}  // namespace
}  // namespace zel
