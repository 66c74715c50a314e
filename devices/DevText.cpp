/*
 * Turns raw device property values into display text. It shortens long texts, joins multi-string
 * blocks, names set bits or enumerated codes, splits driver dates into checked parts and trims
 * blanks. Codes outside a table fall back to UnknownValueText.
 */
#include "devices/DevText.h"

#include <cstdio>
#include <vector>

namespace zel {

std::wstring ShortenText(const std::wstring& text) {
  // Example: 251 characters become 23, the first 20 plus "...".
  if (text.size() <= 250) return text;
  return text.substr(0, 20) + L"...";
}

std::wstring JoinMultiSz(const wchar_t* data, size_t count) {
  std::wstring out;
  size_t i = 0;
  bool first = true;
  // Trace of "a\0bc\0\0" with count 6. i=0 ends at 1 and adds "a". i=2 ends at 4 and adds "bc".
  // i=5 finds a zero, so the loop stops and the result is "a, bc". A last part with no zero ends
  // at count.
  while (i < count && data[i] != 0) {
    size_t end = i;
    while (end < count && data[end] != 0) ++end;
    if (!first) out += L", ";
    out.append(data + i, end - i);
    first = false;
    i = end + 1;
  }
  return out;
}

std::wstring UnknownValueText(uint32_t value) {
  // 24 characters hold "unknown 0x", eight digits and the zero (19 in all).
  wchar_t b[24];
  std::swprintf(b, 24, L"unknown 0x%08X", static_cast<unsigned>(value));
  return b;
}

namespace {

// Bit i takes names[i]; bits above the table are ignored. Example: 5 with the capability table
// gives "CM_DEVCAP_LOCKSUPPORTED, CM_DEVCAP_REMOVABLE".
std::wstring BitNames(uint32_t value, const std::vector<const wchar_t*>& names) {
  std::wstring out;
  for (size_t bit = 0; bit < names.size(); ++bit) {
    uint32_t mask = 1u << bit;
    if ((value & mask) != mask) continue;
    if (!out.empty()) out += L", ";
    out += names[bit];
  }
  return out;
}

}  // namespace

std::wstring CapabilitiesText(uint32_t value) {
  return BitNames(value,
                  {L"CM_DEVCAP_LOCKSUPPORTED", L"CM_DEVCAP_EJECTSUPPORTED", L"CM_DEVCAP_REMOVABLE",
                   L"CM_DEVCAP_DOCKDEVICE", L"CM_DEVCAP_UNIQUEID", L"CM_DEVCAP_SILENTINSTALL",
                   L"CM_DEVCAP_RAWDEVICEOK", L"CM_DEVCAP_SURPRISEREMOVALOK",
                   L"CM_DEVCAP_HARDWAREDISABLED", L"CM_DEVCAP_NONDYNAMIC"});
}

std::wstring ConfigFlagsText(uint32_t value) {
  return BitNames(
      value,
      {L"CONFIGFLAG_DISABLED", L"CONFIGFLAG_REMOVED", L"CONFIGFLAG_MANUAL_INSTALL",
       L"CONFIGFLAG_IGNORE_BOOT_LC", L"CONFIGFLAG_NET_BOOT", L"CONFIGFLAG_REINSTALL",
       L"CONFIGFLAG_FAILEDINSTALL", L"CONFIGFLAG_CANTSTOPACHILD", L"CONFIGFLAG_OKREMOVEROM",
       L"CONFIGFLAG_NOREMOVEEXIT", L"CONFIGFLAG_FINISH_INSTALL", L"CONFIGFLAG_NEEDS_FORCED_CONFIG",
       L"CONFIGFLAG_NETBOOT_CARD", L"CONFIGFLAG_PARTIAL_LOG_CONF", L"CONFIGFLAG_SUPPRESS_SURPRISE",
       L"CONFIGFLAG_VERIFY_HARDWARE"});
}

std::wstring PowerCapabilitiesText(uint32_t value) {
  return BitNames(value, {L"PDCAP_D0_SUPPORTED", L"PDCAP_D1_SUPPORTED", L"PDCAP_D2_SUPPORTED",
                          L"PDCAP_D3_SUPPORTED", L"PDCAP_WAKE_FROM_D0_SUPPORTED",
                          L"PDCAP_WAKE_FROM_D1_SUPPORTED", L"PDCAP_WAKE_FROM_D2_SUPPORTED",
                          L"PDCAP_WAKE_FROM_D3_SUPPORTED", L"PDCAP_WARM_EJECT_SUPPORTED"});
}

std::wstring InstallStateText(uint32_t value) {
  static const wchar_t* const names[] = {
      L"CM_INSTALL_STATE_INSTALLED", L"CM_INSTALL_STATE_NEEDS_REINSTALL",
      L"CM_INSTALL_STATE_FAILED_INSTALL", L"CM_INSTALL_STATE_FINISH_INSTALL"};
  // 0 to 3 are named; anything else gives the unknown form.
  return value < 4 ? names[value] : UnknownValueText(value);
}

std::wstring LegacyBusTypeText(int32_t value) {
  static const wchar_t* const names[] = {L"Internal",
                                         L"Isa",
                                         L"Eisa",
                                         L"MicroChannel",
                                         L"TurboChannel",
                                         L"PCIBus",
                                         L"VMEBus",
                                         L"NuBus",
                                         L"PCMCIABus",
                                         L"CBus",
                                         L"MPIBus",
                                         L"MPSABus",
                                         L"ProcessorInternal",
                                         L"InternalPowerBus",
                                         L"PNPISABus",
                                         L"PNPBus",
                                         L"MaximumInterfaceType"};
  // -1 has its own name. 0 to 16 index the 17-entry table, and any other value is shown unsigned:
  // -2 gives "unknown 0xFFFFFFFE".
  if (value == -1) return L"InterfaceTypeUndefined";
  if (value >= 0 && value <= 16) return names[value];
  return UnknownValueText(static_cast<uint32_t>(value));
}

std::wstring RemovalPolicyText(uint32_t value) {
  switch (value) {
    case 0:
      return L"";
    case 1:
      return L"CM_REMOVAL_POLICY_EXPECT_NO_REMOVAL";
    case 2:
      return L"CM_REMOVAL_POLICY_EXPECT_ORDERLY_REMOVAL";
    case 3:
      return L"CM_REMOVAL_POLICY_EXPECT_SURPRISE_REMOVAL";
    default:
      return UnknownValueText(value);
  }
}

namespace {

// Digits only, at most nine, so the value stays below 1,000,000,000 and fits an int. Empty or
// non-digit text fails and leaves out unchanged.
bool ReadNumber(const std::wstring& s, int& out) {
  if (s.empty() || s.size() > 9) return false;
  int v = 0;
  for (wchar_t c : s) {
    if (c < L'0' || c > L'9') return false;
    v = v * 10 + (c - L'0');
  }
  out = v;
  return true;
}

// Gregorian rule: 2000 is leap, 1900 is not.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

// Any order other than 1 reads month-day-year. Only a year part that is not four characters gives
// Unknown; every other failure keeps the default Invalid. Example: "2006-06-21" with order 1 is
// Valid, while "02-29-2023" with order 2 fails because 29 > 28.
TDateParts ParseFriendlyDate(const std::wstring& text, int order) {
  // Split at the first two dashes; what follows the second dash is the third part.
  std::wstring parts[3];
  size_t a = text.find(L'-');
  size_t b = a == std::wstring::npos ? std::wstring::npos : text.find(L'-', a + 1);
  if (a == std::wstring::npos) {
    parts[0] = text;
  } else if (b == std::wstring::npos) {
    parts[0] = text.substr(0, a);
    parts[1] = text.substr(a + 1);
  } else {
    parts[0] = text.substr(0, a);
    parts[1] = text.substr(a + 1, b - a - 1);
    // Everything after the second dash, so "1-2-3-4" gives a third part "3-4", which then fails
    // the digit check.
    parts[2] = text.substr(b + 1);
  }
  const std::wstring& y = order == 1 ? parts[0] : parts[2];
  const std::wstring& m = order == 1 ? parts[1] : parts[0];
  const std::wstring& d = order == 1 ? parts[2] : parts[1];
  TDateParts r;
  if (y.size() != 4) {
    r.Kind = TDateParts::Unknown;
    return r;
  }
  // A failed read returns with Kind still Invalid and possibly some fields already set.
  if (!ReadNumber(y, r.Year) || !ReadNumber(m, r.Month) || !ReadNumber(d, r.Day)) return r;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (r.Year < 1 || r.Month < 1 || r.Month > 12 || r.Day < 1) return r;
  // February gets 29 days in a leap year.
  int last = days[r.Month - 1] + (r.Month == 2 && IsLeap(r.Year) ? 1 : 0);
  if (r.Day > last) return r;
  r.Kind = TDateParts::Valid;
  return r;
}

// Cuts characters with codes up to 32 (space and control codes) from both ends; an all-blank text
// becomes empty.
template <class S>
static S TrimAny(const S& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

std::wstring TrimText(const std::wstring& s) { return TrimAny(s); }
std::string TrimText(const std::string& s) {
  // Bytes above 127 are characters of the code page, never blanks.
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

}  // namespace zel
