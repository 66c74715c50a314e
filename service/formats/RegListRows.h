#pragma once
// Rows of the installed-device list: six fields joined by "###": device id, driver date, rank,
// install result code (unsigned decimal), result text, day of entry (day number).
#include <cstdint>
#include <string>
#include <vector>

#include "service/formats/TextNum.h"

namespace zel {

// Days counted from 1 January 0001, that day being 1; 30 December 1899 (the zero date) is
// 693594.
constexpr int64_t kZeroDateDay = 693594;
int64_t DayNumber(int year, int month, int day);
// "yyyy-mm-dd" of a day number.
std::wstring FormatDayNumber(int64_t dayNumber);

struct TRegListItem {
  std::wstring DeviceUID;
  std::wstring DrvDate;
  std::wstring Rank;
  uint32_t Code = 0;
  std::wstring Text;
  int64_t EntryDay = kZeroDateDay;
};

std::wstring FormatRegListRow(const std::wstring& uid, const std::wstring& drvDate,
                              const std::wstring& rank, uint32_t code, const std::wstring& text,
                              int64_t entryDay);

// Cuts the row at the first "###" five times. The code is field 4 when it is a run of letters
// and digits (else 0); the day of entry is field 6 when it is such a run (else the zero date,
// logged). A run that is not a number raises EConvertError.
TRegListItem RegList1_GetItem(const std::wstring& row, const TLogSink& log = nullptr);

// Occurrences of "###", overlapping ones included.
size_t CountRowSeparators(const std::wstring& row);

// The list operations on rows in memory; the registry side reads and writes around them.
// Removes every row of uid, then appends the new one at the end.
void AddUniqRow(std::vector<std::wstring>& rows, const std::wstring& uid,
                const std::wstring& drvDate, const std::wstring& rank, uint32_t code,
                const std::wstring& text, int64_t today);
// The first row with exactly five separators whose device id is uid; empty when none. Rows of
// other layouts, and rows whose code or day cannot be read, are skipped (and logged).
std::wstring FindRow(const std::vector<std::wstring>& rows, const std::wstring& uid,
                     const TLogSink& log = nullptr);
// Keeps the rows entered fewer than `days` whole days from `now` (a day number with the time
// of day as fraction). A row whose day of entry cannot be read is removed.
void DeleteOldRows(std::vector<std::wstring>& rows, int days, double now,
                   const TLogSink& log = nullptr);
// uid "###" driver date of every row.
std::vector<std::wstring> AvailableDevUIDs(const std::vector<std::wstring>& rows,
                                           const TLogSink& log = nullptr);

}  // namespace zel
