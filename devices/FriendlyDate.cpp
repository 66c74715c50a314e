/*
 * Turns a driver date into the system's short date text, or into the "unknown" or empty result
 * when it cannot be shown.
 */
#include "devices/FriendlyDate.h"

#include <windows.h>

#include "devices/DevText.h"

namespace zel {

std::wstring FormatFriendlyDate(const std::wstring& date, int order) {
  TDateParts p = ParseFriendlyDate(date, order);
  if (p.Kind == TDateParts::Unknown) return L"unknown";
  if (p.Kind != TDateParts::Valid) return L"";
  // GetDateFormatW takes years from 1601 only.
  if (p.Year < 1601 || p.Year > 30827) return L"";
  wchar_t pattern[19] = {};
  // When the pattern cannot be read, a null format lets GetDateFormatW use the locale's short
  // date.
  if (!GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_SSHORTDATE, pattern, 19)) pattern[0] = 0;
  SYSTEMTIME st = {};
  st.wYear = static_cast<WORD>(p.Year);
  st.wMonth = static_cast<WORD>(p.Month);
  st.wDay = static_cast<WORD>(p.Day);
  wchar_t out[80];
  if (!GetDateFormatW(LOCALE_SYSTEM_DEFAULT, 0, &st, pattern[0] ? pattern : nullptr, out, 80))
    return L"";
  return out;
}

}  // namespace zel
