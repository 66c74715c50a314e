#include "devices/WindowsType.h"

#include "devices/DevText.h"

namespace zel {

std::wstring ProductTypeName(int32_t sku) {
  static const struct {
    int32_t No;
    const wchar_t* Text;
  } table[] = {
      {0, L"An unknown product"},
      {1, L"Ultimate"},
      {2, L"Home Basic"},
      {3, L"Home Premium"},
      {4, L"Enterprise"},
      {5, L"Home Basic N"},
      {6, L"Business"},
      {7, L"Server Standard"},
      {8, L"Server Datacenter (full installation)"},
      {9, L"Small Business Server"},
      {10, L"Server Enterprise (full installation)"},
      {11, L"Starter"},
      {12, L"Server Datacenter (core installation)"},
      {13, L"Server Standard (core installation)"},
      {14, L"Server Enterprise (core installation)"},
      {15, L"Server Enterprise for Itanium-based Systems"},
      {16, L"Business N"},
      {17, L"Web Server (full installation)"},
      {18, L"HPC Edition"},
      {19, L"Storage Server 2008 R2 Essentials"},
      {20, L"Storage Server Express"},
      {21, L"Storage Server Standard"},
      {22, L"Storage Server Workgroup"},
      {23, L"Storage Server Enterprise"},
      {24, L"Server 2008 for  Essential Server Solutions"},
      {25, L"Small Business Server Premium"},
      {26, L"Home Premium N"},
      {27, L"Enterprise N"},
      {28, L"Ultimate N"},
      {29, L"Web Server (core installation)"},
      {30, L"Essential Business Server Management Server"},
      {31, L"Essential Business Server Security Server"},
      {32, L"Essential Business Server Messaging Server"},
      {33, L"Server Foundation"},
      {34, L"Home Server 2011"},
      {35, L"Server 2008 without Hyper-V for  Essential Server Solutions"},
      {36, L"Server Standard without Hyper-V"},
      {37, L"Server Datacenter without Hyper-V (full installation)"},
      {38, L"Server Enterprise without Hyper-V (full installation)"},
      {39, L"Server Datacenter without Hyper-V (core installation)"},
      {40, L"Server Standard without Hyper-V (core installation)"},
      {41, L"Server Enterprise without Hyper-V (core installation)"},
      {42, L"Microsoft Hyper-V Server"},
      {43, L"Storage Server Express (core installation)"},
      {44, L"Storage Server Standard (core installation)"},
      {45, L"Storage Server Workgroup (core installation)"},
      {46, L"Storage Server Enterprise (core installation)"},
      {47, L"Starter N"},
      {48, L"Pro"},
      {49, L"Pro N"},
      {50, L"Small Business Server 2011 Essentials"},
      {51, L"Server For SB Solutions"},
      {52, L"Server Solutions Premium"},
      {53, L"Server Solutions Premium (core installation)"},
      {54, L"Server For SB Solutions EM"},
      {55, L"Server For SB Solutions EM"},
      {56, L"MultiPoint Server"},
      {59, L"Essential Server Solution Management"},
      {60, L"Essential Server Solution Additional"},
      {61, L"Essential Server Solution Management SVC"},
      {62, L"Essential Server Solution Additional SVC"},
      {63, L"Small Business Server Premium (core installation)"},
      {64, L"Server Hyper Core V"},
      {66, L"Not supported"},
      {67, L"Not supported"},
      {68, L"Not supported"},
      {69, L"Not supported"},
      {70, L"Enterprise E"},
      {71, L"Not supported"},
      {72, L"Enterprise Evaluation"},
      {76, L"MultiPoint Server Standard (full installation)"},
      {77, L"MultiPoint Server Premium (full installation)"},
      {79, L"Server Standard (evaluation installation)"},
      {80, L"Server Datacenter (evaluation installation)"},
      {84, L"Enterprise N Evaluation"},
      {95, L"Storage Server Workgroup (evaluation installation)"},
      {96, L"Storage Server Standard (evaluation installation)"},
      {98, L"Home N"},
      {99, L"Home China"},
      {100, L"Home Single Language"},
      {101, L"Home"},
      {103, L"Professional with Media Center"},
      {104, L"Mobile"},
      {121, L"Education"},
      {122, L"Education N"},
      {123, L"IoT Core"},
      {125, L"Enterprise 2015 LTSB"},
      {126, L"Enterprise 2015 LTSB N"},
      {129, L"Enterprise 2015 LTSB Evaluation"},
      {130, L"Enterprise 2015 LTSB N Evaluation"},
      {131, L"IoT Core Commercial"},
      {133, L"Mobile Enterprise"},
  };
  for (const auto& row : table)
    if (row.No == sku) return row.Text;
  return L"";
}

namespace {

constexpr uint16_t kSuiteEnterprise = 0x2;
constexpr uint16_t kSuiteDatacenter = 0x80;
constexpr uint16_t kSuitePersonal = 0x200;
constexpr uint16_t kSuiteBlade = 0x400;
constexpr uint16_t kSuiteComputeServer = 0x4000;
constexpr uint16_t kArchIa64 = 6;
constexpr uint16_t kArchAmd64 = 9;
constexpr uint16_t kArchIa32OnWin64 = 10;

std::wstring Server2003Edition(const TVersionFacts& f) {
  auto has = [&](uint16_t bit) { return (f.SuiteMask & bit) != 0; };
  if (f.ProductType == 1) return L"";
  if (f.NativeArchitecture == kArchIa64) {
    if (has(kSuiteDatacenter)) return L"Datacenter Edition for Itanium-based Systems";
    if (has(kSuiteEnterprise)) return L"Enterprise Edition for Itanium-based Systems";
    return L"";
  }
  if (f.NativeArchitecture == kArchAmd64) {
    if (has(kSuiteDatacenter)) return L"Datacenter x64 Edition";
    if (has(kSuiteEnterprise)) return L"Enterprise x64 Edition";
    return L"Standard x64 Edition";
  }
  if (has(kSuiteComputeServer)) return L"Compute Cluster Edition";
  if (has(kSuiteDatacenter)) return L"Datacenter Edition";
  if (has(kSuiteEnterprise)) return L"Enterprise Edition";
  if (has(kSuiteBlade)) return L"Web Edition";
  return L"Standard Edition";
}

}  // namespace

TWindowsTypeEx NameWindows(const TVersionFacts& f, const std::function<int32_t()>& sku) {
  TWindowsTypeEx w;
  w.Build = static_cast<int32_t>(f.Build);
  w.MajorVers = static_cast<int32_t>(f.Major);
  w.MinorVers = static_cast<int32_t>(f.Minor);
  w.SPName = TrimText(f.SPName);
  w.SPMajorVers = f.SPMajor;
  w.SPMinorVers = f.SPMinor;
  const bool workstation = f.ProductType == 1;
  auto has = [&](uint16_t bit) { return (f.SuiteMask & bit) != 0; };

  if (f.Major == 10) {
    w.Product = L"Windows 10";
    w.Abbr = L"10";
    w.ProdType = ProductTypeName(sku());
  } else if (f.Major == 6) {
    switch (f.Minor) {
      case 0:
        w.Product = workstation ? L"Windows Vista" : L"Windows Server 2008";
        w.Abbr = L"vista";
        break;
      case 1:
        w.Product = workstation ? L"Windows 7" : L"Windows Server 2008 R2";
        w.Abbr = L"7";
        break;
      case 2:
      case 3:
        w.Product = workstation ? L"Windows 8" : L"Windows Server 2008 R2";
        w.Abbr = L"8";
        break;
      default:
        break;
    }
    w.ProdType = ProductTypeName(sku());
  } else if (f.Major == 5 && f.Minor == 0) {
    w.Product = L"Windows 2000";
    w.Abbr = L"2000";
    w.ProdType = workstation             ? L"Professional"
                 : has(kSuiteDatacenter) ? L"Datacenter Server"
                 : has(kSuiteEnterprise) ? L"Advanced Server"
                                         : L"Server";
  } else if (f.Major == 5 && f.Minor == 1) {
    w.Product = L"Windows XP";
    w.Abbr = L"xp";
    w.ProdType = has(kSuitePersonal) ? L"Home Edition" : L"Professional";
  } else if (f.Major == 5 && f.Minor == 2) {
    w.Product = f.ServerR2 ? L"Windows Server 2003 R2" : L"Windows Server 2003";
    w.Abbr = L"xp";
    w.ProdType = Server2003Edition(f);
  }

  const uint16_t a = f.NativeArchitecture;
  w.Is3264 = a == kArchAmd64 || a == kArchIa32OnWin64 || a == kArchIa64 ? L"64" : L"32";
  w.FullName = TrimText(w.Product + L" " + w.Is3264 + L"bit (" + std::to_wstring(w.MajorVers) +
                        L"." + std::to_wstring(w.MinorVers) + L") " + w.ProdType + L" (build " +
                        std::to_wstring(w.Build) + L") " + w.SPName);
  w.Abbr += L"-" + w.Is3264;
  return w;
}

}  // namespace zel
