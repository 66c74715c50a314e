#pragma once
// The running Windows in the program's own words: product, edition, bitness, the short form the
// service uses and one full line. The naming is a pure function of the version facts.
#include <cstdint>
#include <functional>
#include <string>

namespace zel {

struct TWindowsTypeEx {
  std::wstring Product;   // "Windows 7"; empty for versions we do not name
  std::wstring ProdType;  // edition, e.g. "Ultimate"; may be empty
  int32_t Build = 0;
  int32_t MajorVers = 0;
  int32_t MinorVers = 0;
  std::wstring Abbr;    // 7-64, xp-32, 10-64
  std::wstring SPName;  // "Service Pack 1", trimmed; may be empty
  int32_t SPMajorVers = 0;
  int32_t SPMinorVers = 0;
  std::wstring Is3264;  // "64" or "32"
  std::wstring FullName;
};

// What the system reports about itself, as read by GetWindowsTypeEx.
struct TVersionFacts {
  uint32_t Major = 0, Minor = 0, Build = 0;
  std::wstring SPName;
  uint16_t SPMajor = 0, SPMinor = 0;
  uint16_t SuiteMask = 0;
  uint8_t ProductType = 0;          // 1: workstation (a client edition)
  uint16_t NativeArchitecture = 0;  // of the machine, not of this process
  bool ServerR2 = false;            // GetSystemMetrics(SM_SERVERR2) != 0
};

// The edition names by OperatingSystemSKU number; empty for numbers not in the table.
std::wstring ProductTypeName(int32_t sku);

// Names the version. sku is asked for only on versions 6.x and 10.x (it costs a WMI query).
TWindowsTypeEx NameWindows(const TVersionFacts& facts, const std::function<int32_t()>& sku);

// Fills w from the running system: version information, native architecture, edition number.
// Leaves w empty when the version cannot be read.
void GetWindowsTypeEx(TWindowsTypeEx& w);
// The same without the edition (no WMI query): version numbers, Product, Abbr and Is3264 are
// those GetWindowsTypeEx gives; ProdType and FullName lack the edition of versions 6.x and 10.x.
void GetWindowsVersion(TWindowsTypeEx& w);
// OperatingSystemSKU from WMI; 0 when the query fails or gives no number.
int32_t GetOSSKU();

}  // namespace zel
