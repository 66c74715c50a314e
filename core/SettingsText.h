#pragma once
// Texts and bytes of the settings store that do not need the platform. Pure C++.
#include <array>
#include <cstdint>
#include <string>

namespace zel {

struct TPartnerText {
  std::wstring Partner;
  std::wstring Subtrack;
};

// The partner file's content, trimmed of blanks and control characters at both ends, split at
// the first "###"; without "###" both parts are empty.
TPartnerText SplitPartnerText(const std::wstring& content);

// The command line of the Run entry: the quoted program path and the start-in-tray switches.
std::wstring RunEntryCommand(const std::wstring& appExe);

// Date-times are stored as the 8 little-endian bytes of an IEEE-754 double.
std::array<uint8_t, 8> DateTimeToBytes(double value);
double DateTimeFromBytes(const std::array<uint8_t, 8>& bytes);

}  // namespace zel
