/*
 * Validates and normalizes proxy settings into a THTTPProxy. Small helpers trim blanks, parse a
 * decimal port and compare an ASCII prefix without regard to case. Every host that is accepted
 * passes IsProxyHostName, and every nonzero port passes ParsePort, whether the text comes from the
 * preferences or from a "HOST:PORT" string.
 */
#include "service/HttpProxy.h"

namespace zel {
namespace {

std::wstring Trim(const std::wstring& s) {
  const wchar_t* blanks = L" \t\r\n";
  size_t b = s.find_first_not_of(blanks);
  // Empty or all-blank input gives an empty string.
  if (b == std::wstring::npos) return L"";
  return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

bool ParsePort(const std::wstring& text, unsigned& port) {
  // At most five digits keeps the value below 100000, so it cannot overflow; "080" gives 80, while
  // "0" and "65536" are refused.
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
    value = value * 10 + static_cast<unsigned>(c - L'0');
  }
  if (value < 1 || value > 65535) return false;
  port = value;
  return true;
}

bool StartsWithNoCase(const std::wstring& s, const std::wstring& prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    wchar_t c = s[i];
    // Only ASCII capitals in s are lowered, so prefix must already be in lower case.
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::wstring THTTPProxy::Address() const {
  return Port == 0 ? Host : Host + L":" + std::to_wstring(Port);
}

bool IsProxyHostName(const std::wstring& host) {
  if (host.empty() || host.size() > 253) return false;
  for (wchar_t c : host) {
    bool ok = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
              c == L'.' || c == L'-' || c == L'_';
    if (!ok) return false;
  }
  return true;
}

bool ParseProxyAddress(const std::wstring& text, std::wstring& host, unsigned& port) {
  // The last colon splits the text, so "a:b:80" yields the host "a:b", which the host check
  // refuses; host and port are written only on success.
  size_t colon = text.rfind(L':');
  if (colon == std::wstring::npos) return false;
  std::wstring h = text.substr(0, colon);
  unsigned p = 0;
  if (!IsProxyHostName(h) || !ParsePort(text.substr(colon + 1), p)) return false;
  host = h;
  port = p;
  return true;
}

THTTPProxy ProxyFromSettings(const TPreferences& preferences, bool elevated) {
  THTTPProxy proxy;
  if (!preferences.UseProxy) return proxy;
  std::wstring host = Trim(preferences.ProxyHost);
  if (StartsWithNoCase(host, L"http://")) host.erase(0, 7);
  while (!host.empty() && host.back() == L'/') host.pop_back();
  if (!IsProxyHostName(host)) return proxy;
  proxy.Host = host;
  unsigned port = 0;
  const std::wstring portText = Trim(preferences.ProxyPort);
  if (ParsePort(portText, port)) proxy.Port = port;
  // An elevated run does not guess: a port that is there but not a port means the whole entry
  // is not one the user made through the settings page.
  else if (elevated && !portText.empty()) return THTTPProxy();
  // The login and password are taken as stored, without trimming.
  proxy.User = preferences.ProxyLogin;
  proxy.Password = preferences.ProxyPassw;
  return proxy;
}

}  // namespace zel
