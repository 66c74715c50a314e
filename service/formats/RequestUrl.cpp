/*
 * Splits an address into a TLS flag, host, port and path by plain string searches; only the port
 * digits are checked.
 */
#include "service/formats/RequestUrl.h"

namespace zel {
namespace {

// Only the capitals of `a` are folded, so `b` must already be lowercase. The lengths must also
// match: "httpsx" is not "https".
bool IEquals(const std::wstring& a, const wchar_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    wchar_t x = a[i], y = b[i];
    if (x >= L'A' && x <= L'Z') x = static_cast<wchar_t>(x - L'A' + L'a');
    if (x != y) return false;
  }
  return i == a.size() && b[i] == 0;
}

}  // namespace

TRequestURL SplitRequestURL(const std::wstring& url) {
  TRequestURL r;
  std::wstring rest = url;
  size_t sep = rest.find(L"://");
  if (sep != std::wstring::npos) {
    r.Secure = IEquals(rest.substr(0, sep), L"https");
    // Without "://" the whole string is host and path, and plain HTTP applies.
    rest.erase(0, sep + 3);
  }
  size_t slash = rest.find(L'/');
  std::wstring host = slash == std::wstring::npos ? rest : rest.substr(0, slash);
  r.Uri = slash == std::wstring::npos ? L"/" : rest.substr(slash);
  r.Port = r.Secure ? 443 : 80;

  size_t colon = host.rfind(L':');
  bool bracketed = !host.empty() && host[0] == L'[';
  // rfind takes the last colon. In a bracketed host it counts only right after "]": "[::1]:8080"
  // gives port 8080 and host "[::1]", while "[::1]" keeps its inner colons.
  if (colon != std::wstring::npos && (!bracketed || (colon > 0 && host[colon - 1] == L']'))) {
    std::wstring digits = host.substr(colon + 1);
    unsigned long port = 0;
    // Five digits at most keep the sum from overflowing. "99999" passes this test but fails the
    // range check, and "host:" keeps its colon.
    bool ok = !digits.empty() && digits.size() <= 5;
    for (wchar_t c : digits) {
      if (c < L'0' || c > L'9') ok = false;
      else port = port * 10 + static_cast<unsigned long>(c - L'0');
    }
    if (ok && port >= 1 && port <= 65535) {
      r.Port = static_cast<uint16_t>(port);
      host.erase(colon);
    }
  }
  r.Host = host;
  return r;
}

}  // namespace zel
