#pragma once
// Splitting a service or archive address into what a connection needs.
#include <cstdint>
#include <string>

namespace zel {

struct TRequestURL {
  bool Secure = false;  // "https://": TLS, so answers and the archives they name stay genuine
  std::wstring Host;    // without the port
  uint16_t Port = 80;   // the port written in the address, else 80 (443 for https)
  std::wstring Uri;     // path and query from the first "/" after the host; "/" when none
};

// Everything up to and including the first "://" is the scheme (none: plain HTTP); the host
// runs to the next "/". A host "name:port" or "[v6]:port" names its port; a port that is not
// a number from 1 to 65535 is left as part of the host and the default applies.
TRequestURL SplitRequestURL(const std::wstring& url);

}  // namespace zel
