/*
 * Builds the diagnostic text report: machine facts in the [machine] and [windows] sections, then
 * the class and device lists. Every line ends in CRLF.
 */
#include "devices/InventoryReport.h"

namespace zel {
namespace {

// Appends one "name: value" line. The value goes in as it is, so an empty field still gives its
// line.
void Line(std::wstring& out, const wchar_t* name, const std::wstring& value) {
  out += name;
  out += L": ";
  out += value;
  out += L"\r\n";
}

}  // namespace

std::wstring SysInfoReport(const TSysInfo& i) {
  std::wstring o = L"[machine]\r\n";
  Line(o, L"CompManuf", i.CompManuf);
  Line(o, L"CompModel", i.CompModel);
  Line(o, L"CPUName", i.CPUName);
  Line(o, L"CPUSerial", i.CPUSerial);
  Line(o, L"SysUserName", i.SysUserName);
  Line(o, L"PhysMem", i.PhysMem);
  Line(o, L"MBManuf", i.MBManuf);
  Line(o, L"MBProdName", i.MBProdName);
  Line(o, L"MBSerial", i.MBSerial);
  Line(o, L"BIOSVersion", i.BIOSVersion);
  Line(o, L"HDDModel", i.HDDModel);
  Line(o, L"HDDSerial", i.HDDSerial);
  Line(o, L"SysDriveLetter", i.SysDriveLetter);
  Line(o, L"IsLaptop", i.IsLaptop ? L"yes" : L"no");
  const TWindowsTypeEx& w = i.WindowsTypeEx;
  o += L"[windows]\r\n";
  Line(o, L"Product", w.Product);
  Line(o, L"ProdType", w.ProdType);
  // Joined as major.minor.build: 10, 0 and 19045 give "10.0.19045".
  Line(o, L"Version",
       std::to_wstring(w.MajorVers) + L"." + std::to_wstring(w.MinorVers) + L"." +
           std::to_wstring(w.Build));
  // The name is followed by its version in parentheses: an empty name with 0 and 0 gives " (0.0)".
  Line(o, L"ServicePack",
       w.SPName + L" (" + std::to_wstring(w.SPMajorVers) + L"." + std::to_wstring(w.SPMinorVers) +
           L")");
  Line(o, L"Is3264", w.Is3264);
  Line(o, L"Abbr", w.Abbr);
  Line(o, L"FullName", w.FullName);
  return o;
}

std::wstring InventoryReport(const TDrvList& drvList, const TGUIDList& guidList) {
  std::wstring o = L"[classes]\r\n";
  for (int k = 1; k <= guidList.Count(); ++k) {
    const TGUIDRec& c = guidList[k];
    // One line per class: its 1-based position, GUID, device count and description, separated by
    // single spaces.
    o += std::to_wstring(k) + L" " + c.ClassGUID + L" " + std::to_wstring(c.DrvCount) + L" " +
         c.ClassName + L"\r\n";
  }
  o += L"[devices]\r\n";
  for (int i = 1; i <= drvList.Count(); ++i) {
    const TDrvRec& d = drvList[i];
    // Each device opens with its position and instance id. Its fields follow, indented by two
    // spaces, so they read as belonging to it.
    o += std::to_wstring(i) + L" " + d.DeviceUID + L"\r\n";
    Line(o, L"  DevName", d.DevName);
    Line(o, L"  ClassName", d.ClassName);
    Line(o, L"  HardwareID", d.HardwareID);
    Line(o, L"  CompatibleIDS", d.CompatibleIDS);
    Line(o, L"  DeviceClassName", d.DeviceClassName);
    Line(o, L"  ProviderName", d.ProviderName);
    // The raw driver-key date, with the friendly form in parentheses.
    Line(o, L"  DriverDate", d.DriverDate + L" (" + d.FriendlyDriverDate + L")");
    Line(o, L"  DriverVersion", d.DriverVersion);
    Line(o, L"  LocInfPath", d.LocInfPath);
    Line(o, L"  LocInfSection", d.LocInfSection);
  }
  return o;
}

}  // namespace zel
