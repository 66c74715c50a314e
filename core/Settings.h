#pragma once
// The persisted settings, the counters of the last scan and the constants of the program.
#include <string>
#include <vector>

#include "core/SysVars.h"

namespace zel {

// Days since 30 December 1899 00:00 local time; the fraction is the time of day. 0 = never.
using TDateTime = double;

struct TSettings {
  // Read by an elevated process: what the user's own processes could have written (the stored
  // proxy, the markers) is taken only when it passes the strict rules, or not at all. Not stored.
  bool Elevated = false;
  bool AutoRun = true;
  bool CloseToTray = true;
  bool UseProxy = false;
  bool IsSysUpdated = false;
  std::wstring ProxyHost;
  std::wstring ProxyPort;
  std::wstring ProxyLogin;
  std::wstring ProxyPassw;
  std::wstring Partner;
  std::wstring Subtrack;
  std::wstring CustField;  // kept empty
  std::wstring LastInDP;   // kept empty
  std::wstring PhSuppNumber;
  TDateTime LastScanSendDatei = 0;
  TDateTime LastScanDatei = 0;
  int udDrivers = 0;
  int odDrivers = 0;
  int mDrivers = 0;  // kept 0
  int sDrivers = 0;  // kept 0
  int tDrivers = 0;
  int IDLang = 0;  // 1..18; 0 = not chosen yet

  // From the embedded constants.
  std::wstring ScanAPIHost;
  std::wstring ScanAPIHostDev;
  std::wstring ScanAPIURI;
  std::wstring DrvReqURI;
  std::wstring ProjURL;
  std::wstring ProjDownURL;
  std::wstring UnzipU;
  std::wstring ResLibrary;
  std::wstring AppSettingsKey;
  std::wstring devput32util;
  std::wstring devput64util;
  std::wstring DTool1Name;
  std::wstring DTool1GUID;
  std::wstring DTool1URI;
  std::wstring DTool2Name;
  std::wstring DTool2GUID;
  std::wstring DTool2URI;
  // The partner tools' installers as the service serves them: size in bytes (decimal) and MD5
  // (32 hexadecimal digits). A download that differs from them is never started.
  std::wstring DTool1Size;
  std::wstring DTool1MD5;
  std::wstring DTool2Size;
  std::wstring DTool2MD5;

  std::wstring VersUpdURL;  // kept empty
  std::wstring InstallID;   // 32 upper-case hex digits, made once per installation
};

// The settings key of one program under HKEY_CURRENT_USER and its markers, registry values
// named "flag_" + name. Engines are handed one through their environment, so each caller (the
// program, a test, the command line) says which key it works on; nothing is process-wide.
// Each access opens the key itself. Without a key nothing is read or written.
class TSettingsStore {
 public:
  TSettingsStore() = default;
  explicit TSettingsStore(std::wstring key) : FKey(std::move(key)) {}
  // The store of the settings' own key (AppSettingsKey of the constants).
  static TSettingsStore Of(const TSettings& settings) {
    return TSettingsStore(settings.AppSettingsKey);
  }
  const std::wstring& Key() const { return FKey; }

  // -1 when the value is missing or not a REG_DWORD.
  int ReadFlag(const std::wstring& name) const;
  void WriteFlag(const std::wstring& name, int value) const;
  // Empty when the value is missing or not a REG_SZ.
  std::wstring ReadFlagStr(const std::wstring& name) const;
  void WriteFlagStr(const std::wstring& name, const std::wstring& value) const;
  // Removes a marker; true when it existed and is gone.
  bool DeleteFlag(const std::wstring& name) const;
  // Names (without "flag_") of the markers whose name begins with prefix, letter case ignored.
  std::vector<std::wstring> FlagNames(const std::wstring& prefix) const;

 private:
  std::wstring FKey;
};

// Defaults, then the embedded constants of the running program (raises EConstantsError when
// they are missing or unreadable), then every stored value that exists with its expected type,
// then a new InstallID when none is stored. Writes nothing.
void ReadSettings(TSettings& settings);
// The same with the constants already in the record (for callers that load them otherwise).
void ReadStoredSettings(TSettings& settings);
// Writes the persisted values in their fixed order, then refreshes the Run entry.
void WriteSettings(const TSettings& settings, const TSysVars& vars);
// Applies AppDir\aff.txt: the first partner that reaches the registry stays.
void ReadPartnerFile(TSettings& settings, const TSysVars& vars);

}  // namespace zel
