#include "devices/SysInfo.h"

#include <windows.h>
#include <winioctl.h>

#include <vector>

#include "core/DebugLog.h"
#include "core/SysVars.h"
#include "core/text/Convert.h"
#include "core/win/Handle.h"
#include "devices/DevText.h"
#include "devices/SysFacts.h"
#include "devices/Wmi.h"

namespace zel {

void QueryWMIFacts(TSysInfo& info) {
  std::unique_ptr<TWmiQuery> wmi = ConnectWmi();
  QueryWMIFacts(info, wmi.get());
}

uint32_t GetPhysMemMB() {
  MEMORYSTATUSEX status = {};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return 0;
  return RoundHalfEven(static_cast<double>(status.ullTotalPhys) / (1024.0 * 1024.0));
}

bool IsLaptop() {
  SYSTEM_POWER_STATUS power = {};
  if (!GetSystemPowerStatus(&power)) return true;  // as a status without the "no battery" flag
  return IsLaptopBatteryFlag(power.BatteryFlag);
}

bool GetDevInfoNTZeroRights(int index, const std::wstring& name, std::wstring& model,
                            std::wstring& serial) {
  const std::wstring path =
      name.empty() ? L"\\\\.\\PhysicalDrive" + std::to_wstring(index) : L"\\\\.\\" + name;
  // No access rights: the property query works without administrator rights.
  THandle disk(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr));
  if (!disk.IsValid()) return false;
  STORAGE_PROPERTY_QUERY query = {};
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  std::vector<unsigned char> out(10000, 0);
  DWORD got = 0;
  if (!DeviceIoControl(disk.Get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, out.data(),
                       static_cast<DWORD>(out.size()), &got, nullptr))
    return false;
  std::string rawModel, rawSerial;
  ParseStorageDescriptor(out.data(), got, rawModel, rawSerial);
  const std::wstring m = AnsiToWide(TrimText(rawModel));
  DebugLog(L"GetDevInfoNTZeroRights - " + path + L" - " + m + L" - " +
           AnsiToWide(TrimText(rawSerial)));
  serial = AnsiToWide(DecodeDiskSerial(rawSerial, 40));
  DebugLog(L"GetDevInfoNTZeroRights - " + path + L" - " + m + L" - " + serial);
  model = m;
  return true;
}

void GetSysInfo(TSysInfo& info, const std::wstring& sysDir) {
  DebugLog(L"Requesting system information");
  info.PhysMem = L"0";
  info.CompModel.clear();
  info.CompManuf.clear();
  info.MBManuf.clear();
  info.MBProdName.clear();
  info.MBSerial.clear();
  info.BIOSVersion.clear();
  info.SysUserName.clear();
  info.CPUName.clear();
  info.CPUSerial.clear();
  info.IsLaptop = IsLaptop();
  QueryWMIFacts(info);
  if (info.SysDriveLetter.empty() && sysDir.size() >= 2 && sysDir[1] == L':')
    info.SysDriveLetter = sysDir.substr(0, 2);
  if (!GetDevInfoNTZeroRights(-1, info.SysDriveLetter, info.HDDModel, info.HDDSerial)) {
    info.HDDModel.clear();
    info.HDDSerial.clear();
  }
  info.PhysMem = PhysMemText(GetPhysMemMB());
  const std::pair<const wchar_t*, const std::wstring*> lines[] = {
      {L"CompManuf: ", &info.CompManuf}, {L"CompModel: ", &info.CompModel},
      {L"CPUName: ", &info.CPUName},     {L"CPUSerial: ", &info.CPUSerial},
      {L"MBManuf: ", &info.MBManuf},     {L"MBProdName: ", &info.MBProdName},
      {L"MBSerial: ", &info.MBSerial},   {L"HDDModel: ", &info.HDDModel},
      {L"HDDSerial: ", &info.HDDSerial}, {L"BIOSVersion: ", &info.BIOSVersion},
      {L"PhysMem: ", &info.PhysMem},     {L"SysUserName: ", &info.SysUserName}};
  for (const auto& l : lines) DebugLog(l.first + *l.second);
  GetWindowsTypeEx(info.WindowsTypeEx);
}

void GetSysInfo(TSysInfo& info, const TSysVars& vars) { GetSysInfo(info, vars.SysDir); }

}  // namespace zel
