#include "core/SysVars.h"

#include <windows.h>

#include <shlobj.h>

#include "core/VersionInfo.h"
#include "core/win/Module.h"
#include "core/win/Registry.h"
#include "core/win/WorkRoot.h"

namespace zel {
namespace {

std::wstring WithSlash(std::wstring path) {
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  return path;
}

std::wstring ShellFolder(int csidl) {
  wchar_t buf[MAX_PATH] = L"";
  if (SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf) != S_OK) return L"";
  return buf;
}

std::wstring SystemQuery(UINT(WINAPI* query)(LPWSTR, UINT)) {
  wchar_t buf[MAX_PATH + 1] = L"";
  UINT n = query(buf, MAX_PATH + 1);
  return n == 0 || n > MAX_PATH ? L"" : std::wstring(buf, n);
}

}  // namespace

std::wstring GetSpecialFolder(TSpecialFolder kind) {
  std::wstring path;
  switch (kind) {
    case TSpecialFolder::Temp: {
      wchar_t buf[MAX_PATH + 1] = L"";
      DWORD n = GetTempPathW(MAX_PATH + 1, buf);
      if (n > 0 && n <= MAX_PATH) path.assign(buf, n);
      break;
    }
    case TSpecialFolder::Windows:
      path = ShellFolder(CSIDL_WINDOWS);
      if (path.empty()) path = SystemQuery(GetWindowsDirectoryW);
      break;
    case TSpecialFolder::System:
      path = ShellFolder(CSIDL_SYSTEM);
      if (path.empty()) path = SystemQuery(GetSystemDirectoryW);
      break;
    case TSpecialFolder::Fonts:
      path = ShellFolder(CSIDL_FONTS);
      if (path.empty()) {
        TRegKey key;
        if (key.Open(HKEY_CURRENT_USER,
                     L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"))
          path = key.ReadString(L"Fonts").value_or(L"");
      }
      break;
  }
  return WithSlash(path);
}

std::wstring GetTimeZoneText(long biasMinutes) {
  long hours = (biasMinutes < 0 ? -biasMinutes : biasMinutes) / 60;
  return (biasMinutes < 0 ? L"GMT+" : L"GMT-") + std::to_wstring(hours);
}

std::wstring GetTimeZoneText() {
  TIME_ZONE_INFORMATION tz{};
  GetTimeZoneInformation(&tz);
  return GetTimeZoneText(tz.Bias);
}

std::wstring GetOSLang() {
  LCID lcid = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  if (!IsValidLocale(lcid, LCID_INSTALLED)) return L"";
  wchar_t buf[16] = L"";
  if (GetLocaleInfoW(lcid, LOCALE_SABBREVLANGNAME, buf, 16) == 0) return L"";
  return buf;
}

std::wstring AppNameFromFileName(const std::wstring& fileName) {
  size_t pos = fileName.find(L".exe");
  return pos == std::wstring::npos ? L"" : fileName.substr(0, pos);
}

void FillSysVars(TSysVars& v, const std::wstring& exePath) {
  v.TmpDir = GetSpecialFolder(TSpecialFolder::Temp);
  v.WinDir = GetSpecialFolder(TSpecialFolder::Windows);
  v.SysDir = GetSpecialFolder(TSpecialFolder::System);
  v.FontsDir = GetSpecialFolder(TSpecialFolder::Fonts);
  v.AppExe = exePath.empty() ? ModuleFileName() : exePath;
  size_t slash = v.AppExe.find_last_of(L"\\/");
  v.AppDir = slash == std::wstring::npos ? L"" : v.AppExe.substr(0, slash + 1);
  v.AppName =
      AppNameFromFileName(slash == std::wstring::npos ? v.AppExe : v.AppExe.substr(slash + 1));
  v.PTmpDir = v.TmpDir + L"zel\\";
  v.DrvSaveDir = v.PTmpDir + L"drivers\\";
  v.DrvUnzippedDir = v.DrvSaveDir + L"unzip\\";
  v.InstRepFile = v.PTmpDir + L"\\instreport.txt";
  v.WorkDir = WorkRootPath();
  v.UTimeZone = GetTimeZoneText();
  v.ExtInstDebug = false;
  v.OSLang = GetOSLang();
  TVersionInfo info(v.AppExe);
  VS_FIXEDFILEINFO fixed;
  if (info.GetFixed(fixed)) {
    TLongVersion ver = info.ProductVersion();
    v.LVers = LongVersionToStr(ver);
    v.SVers = LongVersionToShortStr(ver);
  } else {
    v.LVers.clear();
    v.SVers.clear();
  }
}

}  // namespace zel
