#pragma once
// Driver dates in the system's short date form.
#include <string>

namespace zel {

// order 1: "yyyy-mm-dd"; order 2: "m-d-yyyy". "unknown" when the year part is not four
// characters; empty when a part is not a number or the date is impossible.
std::wstring FormatFriendlyDate(const std::wstring& date, int order);

}  // namespace zel
