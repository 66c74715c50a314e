/*
 * Parses and orders driver date and version texts. Trim, Split and Number break a text into digit
 * fields, MakeDate checks the calendar, and each Parse function writes its output only when the
 * whole text is valid. ParseInfDriverVer combines the two parsers and also demands the slash date
 * form; Compare orders by date, then version.
 */
#include "install/verify/formats/DriverVer.h"

#include <vector>

namespace zel {
namespace {

std::wstring Trim(const std::wstring& s) {
  size_t b = s.find_first_not_of(L" \t");
  if (b == std::wstring::npos) return L"";
  return s.substr(b, s.find_last_not_of(L" \t") - b + 1);
}

std::vector<std::wstring> Split(const std::wstring& s, wchar_t sep) {
  std::vector<std::wstring> parts(1);
  for (wchar_t c : s) {
    if (c == sep) parts.emplace_back();
    else parts.back() += c;
  }
  return parts;
}

// Decimal digits only, at most maxDigits of them.
bool Number(const std::wstring& s, size_t maxDigits, long& out) {
  // The digit limit keeps the value far below long's range, so the sum cannot overflow.
  if (s.empty() || s.size() > maxDigits) return false;
  out = 0;
  for (wchar_t c : s) {
    if (c < L'0' || c > L'9') return false;
    out = out * 10 + (c - L'0');
  }
  return true;
}

bool IsLeap(long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool MakeDate(long y, long m, long d, TDriverDate& out) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  // Example: 2/29/2021 finds 28 days and fails; 2/29/2024 finds 29 and passes.
  int days = kDays[m - 1] + (m == 2 && IsLeap(y) ? 1 : 0);
  if (d > days) return false;
  out.Year = static_cast<int>(y);
  out.Month = static_cast<int>(m);
  out.Day = static_cast<int>(d);
  return true;
}

}  // namespace

int TDriverVersion::Compare(const TDriverVersion& o) const {
  for (int i = 0; i < 4; ++i)
    if (Part[i] != o.Part[i]) return Part[i] < o.Part[i] ? -1 : 1;
  return 0;
}

int TDriverVer::Compare(const TDriverVer& o) const {
  if (!(Date == o.Date)) return Date < o.Date ? -1 : 1;
  return Version.Compare(o.Version);
}

bool ParseDriverDate(const std::wstring& text, TDriverDate& out) {
  std::wstring t = Trim(text);
  long a, b, c;
  // A text that splits into three parts on '-' is settled there, so '/' is tried only when '-'
  // does not give three. Example: "7-4-2019" reads as month 7, day 4.
  for (wchar_t sep : {L'-', L'/'}) {
    std::vector<std::wstring> p = Split(t, sep);
    if (p.size() != 3) continue;
    if (sep == L'-' && p[0].size() == 4)  // yyyy-mm-dd
      return Number(p[0], 4, a) && Number(p[1], 2, b) && Number(p[2], 2, c) &&
             MakeDate(a, b, c, out);
    return p[2].size() == 4 && Number(p[0], 2, a) && Number(p[1], 2, b) &&
           Number(p[2], 4, c) && MakeDate(c, a, b, out);
  }
  return false;
}

bool ParseDriverVersion(const std::wstring& text, TDriverVersion& out) {
  std::vector<std::wstring> p = Split(Trim(text), L'.');
  // An empty text is one empty part, which Number rejects. "1.2" fills Part with 1, 2, 0, 0.
  if (p.size() > 4) return false;
  TDriverVersion v;
  for (size_t i = 0; i < p.size(); ++i) {
    long n;
    if (!Number(p[i], 5, n) || n > 65535) return false;
    v.Part[i] = static_cast<uint16_t>(n);
  }
  out = v;
  return true;
}

bool ParseInfDriverVer(const std::wstring& value, TDriverVer& out) {
  size_t comma = value.find(L',');
  TDriverVer v;
  if (!ParseDriverDate(value.substr(0, comma), v.Date)) return false;
  // The date must be the INF form, not the service's.
  if (Trim(value.substr(0, comma)).find(L'/') == std::wstring::npos) return false;
  // A comma followed only by blanks leaves the version at 0.0.0.0.
  if (comma != std::wstring::npos && !Trim(value.substr(comma + 1)).empty() &&
      !ParseDriverVersion(value.substr(comma + 1), v.Version))
    return false;
  out = v;
  return true;
}

}  // namespace zel
