#pragma once
// The proxy every exchange with the driver service and every download goes through, taken from
// the settings (the proxy fields of the settings page) or from the command line. Pure C++.
#include <string>

#include "core/Settings.h"

namespace zel {

struct THTTPProxy {
  std::wstring Host;  // empty: no proxy, connect directly
  unsigned Port = 0;  // 0: the proxy's default port
  std::wstring User;
  std::wstring Password;  // never logged or printed

  bool IsSet() const { return !Host.empty(); }
  // "host:port" (or "host"), as WinInet takes a proxy; the form to show and log.
  std::wstring Address() const;
};

// A host name or IPv4 address as a proxy address may carry: letters, digits, '.', '-', '_'.
// Anything else (blanks, ';', '=', '/') would change what WinInet's proxy list means.
bool IsProxyHostName(const std::wstring& host);
// "HOST:PORT" with a port from 1 to 65535; false for anything else.
bool ParseProxyAddress(const std::wstring& text, std::wstring& host, unsigned& port);

// The stored proxy when the preferences turn it on (UseProxy) and name a usable host; an
// "http://" before the host and a "/" after it, as people paste them, are dropped. A port text
// that is not a number from 1 to 65535 leaves the port at the proxy's default, except for an
// elevated reader, which then takes no proxy at all.
THTTPProxy ProxyFromSettings(const TPreferences& preferences, bool elevated);
// The same for the run's record, elevated as it was read.
inline THTTPProxy ProxyFromSettings(const TSettings& settings) {
  return ProxyFromSettings(settings, settings.Elevated);
}

}  // namespace zel
