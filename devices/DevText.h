#pragma once
// Text forms of device facts. Pure C++: no system call here.
#include <cstdint>
#include <string>

namespace zel {

// Over 250 characters: the first 20 followed by "..."; otherwise unchanged.
std::wstring ShortenText(const std::wstring& text);

// A REG_MULTI_SZ block (count characters, zeros included) as its parts joined by ", "; the
// list ends at the first empty part or at the end of the block.
std::wstring JoinMultiSz(const wchar_t* data, size_t count);

// Names of the set bits of a device property, in bit order, joined by ", ".
std::wstring CapabilitiesText(uint32_t value);
std::wstring ConfigFlagsText(uint32_t value);
std::wstring PowerCapabilitiesText(uint32_t value);
std::wstring InstallStateText(uint32_t value);
std::wstring LegacyBusTypeText(int32_t value);
// 0 gives empty text.
std::wstring RemovalPolicyText(uint32_t value);
// "unknown 0x" and eight upper-case hexadecimal digits.
std::wstring UnknownValueText(uint32_t value);

// A driver date split for the friendly form. Order 1 reads year-month-day, order 2
// month-day-year.
struct TDateParts {
  enum TKind { Unknown, Invalid, Valid };
  TKind Kind = Invalid;
  int Year = 0, Month = 0, Day = 0;
};
TDateParts ParseFriendlyDate(const std::wstring& text, int order);

// Leading and trailing blanks and control characters removed.
std::wstring TrimText(const std::wstring& s);
std::string TrimText(const std::string& s);

}  // namespace zel
