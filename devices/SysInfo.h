#pragma once
// The machine facts sent with every request and shown on the overview page, gathered once at
// start.
#include <cstdint>
#include <string>

#include "devices/WindowsType.h"

namespace zel {

struct TSysVars;

struct TSysInfo {
  std::wstring CompManuf;
  std::wstring CompModel;
  std::wstring CPUName;
  std::wstring CPUSerial;    // Win32_Processor.ProcessorId
  std::wstring SysUserName;  // the computer's network name, despite the name
  std::wstring PhysMem;      // "8 GB", "768 MB"
  std::wstring MBManuf;
  std::wstring MBProdName;
  std::wstring MBSerial;
  std::wstring BIOSVersion;  // caption and serial number
  std::wstring BIOSSerial;   // never filled
  std::wstring OSSerial;     // never filled
  std::wstring HDDModel;
  std::wstring HDDSerial;
  std::wstring SysDriveLetter;  // "C:"
  TWindowsTypeEx WindowsTypeEx;
  bool IsLaptop = false;
};

// Fills info from WMI, the system disk, the memory and power status and the version functions.
// sysDir is the system folder; its drive stands in when WMI gives no system drive. Never
// raises: every fact that cannot be read gets its fallback value.
void GetSysInfo(TSysInfo& info, const std::wstring& sysDir);
// The same with the system folder of the program's paths.
void GetSysInfo(TSysInfo& info, const TSysVars& vars);

// The five WMI queries, each with its own fallback. When WMI cannot be reached at all, every
// query takes its fallback.
void QueryWMIFacts(TSysInfo& info);

// Total physical memory in MB, rounded half to even; 0 when the status cannot be read.
uint32_t GetPhysMemMB();
// "768 MB" up to 1024 MB, above that whole GB rounded half to even ("8 GB").
std::wstring PhysMemText(uint32_t mb);

// Model and serial number of a disk through the storage property query, opened without access
// rights. name "C:" opens \\.\C:; an empty name opens \\.\PhysicalDrive<index>.
bool GetDevInfoNTZeroRights(int index, const std::wstring& name, std::wstring& model,
                            std::wstring& serial);
// Serial numbers reported as hex digits of byte-swapped ATA words are decoded to text.
std::string DecodeDiskSerial(const std::string& raw, size_t n = 40);

// True unless the power status says there is no system battery (flag 128).
bool IsLaptopBatteryFlag(uint8_t batteryFlag);
bool IsLaptop();

}  // namespace zel
