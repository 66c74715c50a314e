#pragma once
// What the program records as it runs: the last scan and its counts, the partner that brought
// the installation, the phone-support number the service sent, the installation's identifier.
// Kept in the settings key by TSettingsStore. Pure C++.
#include <string>

namespace zel {

// Days since 30 December 1899 00:00 local time; the fraction is the time of day. 0 = never.
using TDateTime = double;

struct TCounters {
  bool IsSysUpdated = false;
  // Taken once from the distributor's partner file; the first one stored stays.
  std::wstring Partner;
  std::wstring Subtrack;
  std::wstring CustField;  // kept empty
  std::wstring LastInDP;   // kept empty
  // The constants' number until the service sends one of its own.
  std::wstring PhSuppNumber;
  TDateTime LastScanSendDatei = 0;
  TDateTime LastScanDatei = 0;
  int udDrivers = 0;
  int odDrivers = 0;
  int mDrivers = 0;  // kept 0
  int sDrivers = 0;  // kept 0
  int tDrivers = 0;
  std::wstring VersUpdURL;  // kept empty
  std::wstring InstallID;   // 32 upper-case hex digits, made once per installation
};

}  // namespace zel
