#pragma once
#include <string>

namespace zel {

// "<short date> <long time>" of the user's locale for now: the stamp of every log line.
std::wstring LocalStamp();

// "yyyy-mm-dd hh:nn:ss" of the local time now: dates in reports and markers.
std::wstring LocalDateTimeText();

}  // namespace zel
