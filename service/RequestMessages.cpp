#include "service/RequestMessages.h"

#include <windows.h>

#include "core/DebugLog.h"
#include "core/text/Convert.h"
#include "core/win/File.h"
#include "core/win/Gdi.h"
#include "service/Digest.h"
#include "service/formats/RegListRows.h"
#include "service/formats/RequestText.h"

namespace zel {
namespace {

std::wstring Two(int v) { return (v < 10 ? L"0" : L"") + std::to_wstring(v); }

}  // namespace

std::wstring BuildPhSuppMD5List(const std::wstring& tmpDir) {
  return PhSuppMD5ListLine(PhSuppMD5Digests(tmpDir));
}

std::wstring PhSuppMD5Digests(const std::wstring& tmpDir) {
  std::wstring dir = tmpDir;
  if (!dir.empty() && dir.back() != L'\\') dir += L'\\';
  std::wstring list;
  for (int i = 1; i <= 2; ++i) {
    const std::wstring file = dir + L"phsp" + std::to_wstring(i) + L".png";
    DWORD attrs = GetFileAttributesW(file.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY)) continue;
    list += L"#" + MD5DigestToStr(MD5File(file));
  }
  return list;
}

int ScreenScale() {
  TWindowDC screen(nullptr);
  int dpi = screen.Get() != nullptr ? GetDeviceCaps(screen.Get(), LOGPIXELSY) : 96;
  return ScreenScalePercent(dpi);
}

std::optional<std::vector<std::wstring>> ReadInstallReport(const std::wstring& file) {
  if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  std::vector<std::wstring> lines;
  // A line per device installed; a report this large was not written by our helper.
  constexpr uint64_t kMaxInstallReportBytes = 4u << 20;
  std::string bytes;
  if (ReadWholeFile(file, kMaxInstallReportBytes, bytes) != TReadWhole::Ok) return lines;
  const std::wstring text = AnsiToWide(bytes);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of(L"\r\n", start);
    if (end == std::wstring::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + (text[end] == L'\r' && end + 1 < text.size() && text[end + 1] == L'\n' ? 2 : 1);
  }
  return lines;
}

std::wstring LocalReqDate() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  wchar_t sep[8] = L":";
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, sep, 8) == 0) lstrcpyW(sep, L":");
  return std::to_wstring(t.wYear) + L"-" + Two(t.wMonth) + L"-" + Two(t.wDay) + L" " +
         Two(t.wHour) + sep + Two(t.wMinute) + sep + Two(t.wSecond);
}

std::wstring BuildReqHeader(const TSysInfo& info, const TSysVars& vars, const TCounters& counters,
                            const TSettingsStore& store, const std::wstring& ifaceLang,
                            bool firstRun, bool withDigests) {
  TReqHeaderValues v;
  v.CompManuf = info.CompManuf;
  v.CompModel = info.CompModel;
  v.IsLaptop = info.IsLaptop;
  v.CPUName = info.CPUName;
  v.CPUSerial = info.CPUSerial;
  v.PhysMem = info.PhysMem;
  v.MBProdName = info.MBProdName;
  v.MBManuf = info.MBManuf;
  v.MBSerial = info.MBSerial;
  v.BIOSVersion = info.BIOSVersion;
  v.BIOSSerial = info.BIOSSerial;
  v.HDDModel = info.HDDModel;
  v.HDDSerial = info.HDDSerial;
  v.OSFullName = info.WindowsTypeEx.FullName;
  v.MajorVers = std::to_wstring(info.WindowsTypeEx.MajorVers);
  v.MinorVers = std::to_wstring(info.WindowsTypeEx.MinorVers);
  v.Is3264 = info.WindowsTypeEx.Is3264;
  v.OSLang = vars.OSLang;
  v.SysUserName = info.SysUserName;
  v.IfScale = ScreenScale();
  v.LVers = vars.LVers;
  v.IfaceLang = ifaceLang;
  v.FirstRunDate = store.ReadFlagStr(L"firstrun");
  v.FirstRunFlag = firstRun;
  v.ReqDate = LocalReqDate();
  v.TimeZone = vars.UTimeZone;
  v.Partner = counters.Partner;
  v.Subtrack = counters.Subtrack;
  v.InstallID = counters.InstallID;
  v.ClientDebug = IsDebugMode();
  v.WithPhSuppList = withDigests;
  if (withDigests) v.PhSuppMD5List = PhSuppMD5Digests(vars.PTmpDir);
  return BuildReqHeaderText(v);
}

std::wstring BuildReqDevList(const TDrvList& list, const TRegListEnv& installed,
                             const std::wstring& instRepFile) {
  // The list is read once for all devices; each device takes its row as a lookup would.
  const std::vector<std::wstring> rows = ReadRegList(installed, kInstalledListName);
  std::vector<TReqDevice> devices;
  devices.reserve(static_cast<size_t>(list.Count()));
  for (const TDrvRec& rec : list) {
    TReqDevice d;
    d.DeviceUID = rec.DeviceUID;
    d.ClassGUID = rec.ClassGUID;
    d.HardwareID = rec.HardwareID;
    d.CompatibleIDS = rec.CompatibleIDS;
    d.DriverDate = rec.DriverDate;
    d.DriverVersion = rec.DriverVersion;
    d.LocInfPath = rec.LocInfPath;
    d.LocInfSection = rec.LocInfSection;
    d.DevName = rec.DevName;
    d.ProviderName = rec.ProviderName;
    d.ClassName = rec.ClassName;
    d.DrvInstRankInt = rec.DrvInstRankInt;
    d.DrvInstRankHex = rec.DrvInstRankHex;
    d.InstalledRow = FindRow(rows, rec.DeviceUID, DebugLog);
    devices.push_back(std::move(d));
  }
  return BuildReqDevListText(devices, ReadInstallReport(instRepFile));
}

}  // namespace zel
