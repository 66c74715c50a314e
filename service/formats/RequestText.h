#pragma once
// The two messages to the driver service, assembled as text exactly as the service reads them:
// one element per line, tab indentation, CR LF, values inserted as held (nothing escaped).
#include <optional>
#include <string>
#include <vector>

namespace zel {

// Every value of the request header, already in its text form.
struct TReqHeaderValues {
  std::wstring CompManuf, CompModel;
  bool IsLaptop = false;
  std::wstring CPUName, CPUSerial, PhysMem;
  std::wstring MBProdName, MBManuf, MBSerial;
  std::wstring BIOSVersion, BIOSSerial, HDDModel, HDDSerial;
  std::wstring OSFullName, MajorVers, MinorVers, Is3264, OSLang, SysUserName;
  int IfScale = 100;
  std::wstring LVers, IfaceLang;
  std::wstring FirstRunDate;  // marker "firstrun"; empty when absent
  bool FirstRunFlag = false;  // this run wrote that marker
  std::wstring ReqDate;       // now, "yyyy-mm-dd hh:nn:ss"
  std::wstring TimeZone, Partner, Subtrack, InstallID;
  bool ClientDebug = false;
  bool WithPhSuppList = true;
  std::wstring PhSuppMD5List;  // "#" digest per phone-support image held
};

// One device of the scan request: the installed driver, and its row of the installed-device
// list when it has one.
struct TReqDevice {
  std::wstring DeviceUID, ClassGUID, HardwareID, CompatibleIDS, DriverDate, DriverVersion,
      LocInfPath, LocInfSection, DevName, ProviderName, ClassName, DrvInstRankInt,
      DrvInstRankHex;
  std::wstring InstalledRow;  // empty: no <liinfo>, no <tinst>
};

struct TDrvReqData {
  std::wstring Group, Vendor, OS, Model;
  std::vector<std::wstring> DescrLines;
};

// Vertical pixels per logical inch as a scale in percent, rounded up (96 -> 100, 120 -> 125).
int ScreenScalePercent(int logPixelsY);

// "<phsuppmd5list>" + list + "</phsuppmd5list>\r\n".
std::wstring PhSuppMD5ListLine(const std::wstring& list);
std::wstring BuildReqHeaderText(const TReqHeaderValues& v);
// installReport: the lines of the install report file when it exists.
std::wstring BuildReqDevListText(const std::vector<TReqDevice>& devices,
                                 const std::optional<std::vector<std::wstring>>& installReport);
std::wstring BuildDrvReqDataText(const TDrvReqData& d);
// "<userreq>\r\n" + header + body + "</userreq>\r\n".
std::wstring BuildUserReq(const std::wstring& header, const std::wstring& body);

// Lines joined by ","; a line holding a double quote, a comma or a character 1..32 is quoted
// with inner quotes doubled; a single empty line gives "".
std::wstring DelimitedText(const std::vector<std::wstring>& lines);

}  // namespace zel
