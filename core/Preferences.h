#pragma once
// What the user chooses: the settings page (start with Windows, close to the tray, the proxy)
// and the interface language. Kept in the settings key by TSettingsStore. Pure C++.
#include <string>

namespace zel {

struct TPreferences {
  bool AutoRun = true;
  bool CloseToTray = true;
  bool UseProxy = false;
  std::wstring ProxyHost;
  std::wstring ProxyPort;
  std::wstring ProxyLogin;
  std::wstring ProxyPassw;  // stored with the user's data protection, never in the clear
  int IDLang = 0;           // 1..18; 0 = not chosen yet
};

}  // namespace zel
