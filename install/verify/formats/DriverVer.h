#pragma once
// Driver dates and versions as Windows ranks drivers: the date first, then the four-part
// version. Pure C++: the texts come from INF files, the service's offers and the registry.
#include <cstdint>
#include <string>

namespace zel {

struct TDriverDate {
  int Year = 0, Month = 0, Day = 0;
  bool operator==(const TDriverDate& o) const {
    return Year == o.Year && Month == o.Month && Day == o.Day;
  }
  bool operator<(const TDriverDate& o) const {
    if (Year != o.Year) return Year < o.Year;
    if (Month != o.Month) return Month < o.Month;
    return Day < o.Day;
  }
};

// Four numbers; the parts a text leaves out are 0.
struct TDriverVersion {
  uint16_t Part[4] = {0, 0, 0, 0};
  int Compare(const TDriverVersion& o) const;
};

struct TDriverVer {
  TDriverDate Date;
  TDriverVersion Version;
  // Date first, then version: <0, 0, >0.
  int Compare(const TDriverVer& o) const;
};

// "yyyy-mm-dd" (the service's and the program's form), "mm/dd/yyyy" (INF) or "m-d-yyyy" (the
// driver key); one- or two-digit month and day, a four-digit year, a day that exists in that
// month. False for anything else.
bool ParseDriverDate(const std::wstring& text, TDriverDate& out);
// "w[.x[.y[.z]]]", each part 0..65535. False for an empty text, a fifth part or anything else.
bool ParseDriverVersion(const std::wstring& text, TDriverVersion& out);
// The value of an INF's DriverVer: "mm/dd/yyyy[,version]", blanks around either allowed, an
// inline comment already removed. A missing version reads as 0.0.0.0.
bool ParseInfDriverVer(const std::wstring& value, TDriverVer& out);

}  // namespace zel
