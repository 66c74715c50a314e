#pragma once
#include <string>

namespace zel {

// "<short date> <long time>" of the user's locale for now: the stamp of every log line.
std::wstring LocalStamp();

}  // namespace zel
