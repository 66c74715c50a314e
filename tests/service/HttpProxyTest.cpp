// The proxy as the settings and the command line give it.
#include <gtest/gtest.h>

#include "service/HttpProxy.h"

namespace zel {
namespace {

TEST(HttpProxy, CommandLineAddress) {
  struct Case {
    const wchar_t* text;
    bool ok;
    const wchar_t* host;
    unsigned port;
  } cases[] = {
      {L"127.0.0.1:3128", true, L"127.0.0.1", 3128},
      {L"proxy.corp-net.example:8080", true, L"proxy.corp-net.example", 8080},
      {L"p:65535", true, L"p", 65535},
      {L"p:1", true, L"p", 1},
      {L"p:0", false, L"", 0},
      {L"p:65536", false, L"", 0},
      {L"p:080a", false, L"", 0},
      {L"p:", false, L"", 0},
      {L":80", false, L"", 0},
      {L"proxy", false, L"", 0},
      // Texts that would turn into another proxy list for WinInet.
      {L"a:1;http=b:2", false, L"", 0},
      {L"http=b:2", false, L"", 0},
      {L"a b:80", false, L"", 0},
      {L"http://a:80", false, L"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::wstring host;
    unsigned port = 0;
    EXPECT_EQ(ParseProxyAddress(c.text, host, port), c.ok);
    EXPECT_EQ(host, c.host);
    EXPECT_EQ(port, c.port);
  }
}

TEST(HttpProxy, FromSettings) {
  TSettings s;
  s.ProxyHost = L"proxy.local";
  s.ProxyPort = L"3128";
  s.ProxyLogin = L"user";
  s.ProxyPassw = L"secret";
  EXPECT_FALSE(ProxyFromSettings(s).IsSet());  // stored, but not turned on

  s.UseProxy = true;
  THTTPProxy p = ProxyFromSettings(s);
  EXPECT_EQ(p.Address(), L"proxy.local:3128");
  EXPECT_EQ(p.User, L"user");
  EXPECT_EQ(p.Password, L"secret");

  struct Case {
    const wchar_t* host;
    const wchar_t* port;
    const wchar_t* address;  // empty: no proxy
  } cases[] = {
      {L"  http://proxy.local/ ", L" 8080 ", L"proxy.local:8080"},
      {L"HTTP://proxy.local", L"8080", L"proxy.local:8080"},
      {L"proxy.local", L"", L"proxy.local"},
      {L"proxy.local", L"99999", L"proxy.local"},
      {L"", L"8080", L""},
      {L"a;b", L"8080", L""},
      {L"https://proxy.local", L"8080", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.host) + L"|" + c.port);
    s.ProxyHost = c.host;
    s.ProxyPort = c.port;
    EXPECT_EQ(ProxyFromSettings(s).Address(), c.address);
  }
}

}  // namespace
}  // namespace zel
