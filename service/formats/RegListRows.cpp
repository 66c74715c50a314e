#include "service/formats/RegListRows.h"

#include <cmath>

namespace zel {
namespace {

const wchar_t kSep[] = L"###";

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int64_t y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

std::wstring Pad(int64_t v, size_t width) {
  std::wstring s = std::to_wstring(v);
  return s.size() < width ? std::wstring(width - s.size(), L'0') + s : s;
}

}  // namespace

int64_t DayNumber(int year, int month, int day) {
  int64_t y = year - 1;
  int64_t n = y * 365 + y / 4 - y / 100 + y / 400;
  for (int m = 1; m < month; ++m) n += DaysInMonth(year, m);
  return n + day;
}

std::wstring FormatDayNumber(int64_t dayNumber) {
  if (dayNumber < 1) return L"0000-00-00";
  // 400 years hold 146097 days; walk down from there.
  int64_t n = dayNumber - 1;
  int64_t year = 1 + 400 * (n / 146097);
  n %= 146097;
  while (n >= (IsLeap(year) ? 366 : 365)) {
    n -= IsLeap(year) ? 366 : 365;
    ++year;
  }
  int month = 1;
  while (n >= DaysInMonth(year, month)) {
    n -= DaysInMonth(year, month);
    ++month;
  }
  return Pad(year, 4) + L"-" + Pad(month, 2) + L"-" + Pad(n + 1, 2);
}

std::wstring FormatRegListRow(const std::wstring& uid, const std::wstring& drvDate,
                              const std::wstring& rank, uint32_t code, const std::wstring& text,
                              int64_t entryDay) {
  return uid + kSep + drvDate + kSep + rank + kSep + std::to_wstring(code) + kSep + text + kSep +
         std::to_wstring(entryDay);
}

TRegListItem RegList1_GetItem(const std::wstring& row, const TLogSink& log) {
  std::wstring fields[6];
  std::wstring rest = row;
  bool cut = true;
  for (int i = 0; i < 5; ++i) {
    size_t at = cut ? rest.find(kSep) : std::wstring::npos;
    if (at == std::wstring::npos) {
      // A missing separator leaves the fields from here on empty.
      cut = false;
      rest.clear();
      continue;
    }
    fields[i] = rest.substr(0, at);
    rest.erase(0, at + 3);
  }
  fields[5] = rest;

  TRegListItem item;
  item.DeviceUID = fields[0];
  item.DrvDate = fields[1];
  item.Rank = fields[2];
  item.Code = IsAlnumRun(fields[3]) ? StrToUInt32(fields[3]) : 0;
  item.Text = fields[4];
  if (IsAlnumRun(fields[5])) {
    item.EntryDay = StrToInt64(fields[5]);
  } else {
    item.EntryDay = kZeroDateDay;
    if (log)
      log(L"  RegList1_GetItem Can not convert date " + fields[5] + L" Integer date: " +
          fields[5]);
  }
  return item;
}

size_t CountRowSeparators(const std::wstring& row) {
  size_t n = 0;
  for (size_t at = row.find(kSep); at != std::wstring::npos; at = row.find(kSep, at + 1)) ++n;
  return n;
}

void AddUniqRow(std::vector<std::wstring>& rows, const std::wstring& uid,
                const std::wstring& drvDate, const std::wstring& rank, uint32_t code,
                const std::wstring& text, int64_t today) {
  std::vector<std::wstring> kept;
  for (const std::wstring& row : rows)
    if (row.substr(0, row.find(kSep)) != uid) kept.push_back(row);
  kept.push_back(FormatRegListRow(uid, drvDate, rank, code, text, today));
  rows.swap(kept);
}

std::wstring FindRow(const std::vector<std::wstring>& rows, const std::wstring& uid,
                     const TLogSink& log) {
  for (const std::wstring& row : rows) {
    if (CountRowSeparators(row) != 5) {
      if (log)
        log(L"  RegList1_FindItem Count of values in one row not equals 5, may be old version "
            L"values list, continue search");
      continue;
    }
    try {
      if (RegList1_GetItem(row, log).DeviceUID == uid) return row;
    } catch (const EConvertError&) {
      // Skipped like rows of other layouts: one unreadable row must not stop every request.
      if (log) log(L"  RegList1_FindItem Row can not be read, continue search");
    }
  }
  return L"";
}

void DeleteOldRows(std::vector<std::wstring>& rows, int days, double now, const TLogSink& log) {
  std::vector<std::wstring> kept;
  for (const std::wstring& row : rows) {
    int64_t entry = kZeroDateDay;
    try {
      entry = RegList1_GetItem(row, log).EntryDay;
    } catch (const EConvertError&) {
      // A row that cannot be read would otherwise stop every later scan: it goes, as rows
      // without a readable date do.
      continue;
    }
    double age = std::floor(std::fabs(now - static_cast<double>(entry)));
    if (age < days) kept.push_back(row);
  }
  rows.swap(kept);
}

std::vector<std::wstring> AvailableDevUIDs(const std::vector<std::wstring>& rows,
                                           const TLogSink& log) {
  std::vector<std::wstring> out;
  for (const std::wstring& row : rows) {
    TRegListItem item = RegList1_GetItem(row, log);
    out.push_back(item.DeviceUID + kSep + item.DrvDate);
  }
  return out;
}

}  // namespace zel
