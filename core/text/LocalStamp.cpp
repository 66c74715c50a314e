/*
 * Formats the current local time in two ways: by the user's locale, and in a fixed numeric layout.
 */
#include "core/text/LocalStamp.h"

#include <windows.h>

#include <cwchar>

namespace zel {

std::wstring LocalStamp() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t date[128] = L"";
  wchar_t time[128] = L"";
  // If formatting fails, the buffers keep their empty initial text, so the stamp becomes a lone
  // space.
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, 128);
  GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &now, nullptr, time, 128);
  return std::wstring(date) + L" " + time;
}

std::wstring LocalDateTimeText() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  wchar_t buf[32];
  swprintf(buf, 32, L"%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
           t.wMinute, t.wSecond);
  return buf;
}

}  // namespace zel
