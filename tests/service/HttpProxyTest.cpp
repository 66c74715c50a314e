// The proxy as the settings and the command line give it.
#include <gtest/gtest.h>

#include "service/HttpProxy.h"
#include "service/HttpRequest.h"
#include "tests/service/ForwardingProxy.h"
#include "tests/support/TestSupport.h"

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

  // An elevated reader takes the entry only when host and port both pass: a port that is there
  // but is not one drops the proxy instead of falling back to the default port.
  struct Case {
    const wchar_t* host;
    const wchar_t* port;
    const wchar_t* address;   // empty: no proxy
    const wchar_t* elevated;  // the same, read by an elevated process
  } cases[] = {
      {L"  http://proxy.local/ ", L" 8080 ", L"proxy.local:8080", L"proxy.local:8080"},
      {L"HTTP://proxy.local", L"8080", L"proxy.local:8080", L"proxy.local:8080"},
      {L"proxy.local", L"", L"proxy.local", L"proxy.local"},
      {L"proxy.local", L"99999", L"proxy.local", L""},
      {L"127.0.0.1", L"80;9", L"127.0.0.1", L""},
      {L"", L"8080", L"", L""},
      {L"a;b", L"8080", L"", L""},
      {L"https://proxy.local", L"8080", L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.host) + L"|" + c.port);
    s.ProxyHost = c.host;
    s.ProxyPort = c.port;
    s.Elevated = false;
    EXPECT_EQ(ProxyFromSettings(s).Address(), c.address);
    s.Elevated = true;
    EXPECT_EQ(ProxyFromSettings(s).Address(), c.elevated);
  }
}

TEST(HttpProxy, DownloadResumesThroughTheProxy) {
  const std::string archive = "0123456789abcdefghij";
  test::TLocalHttpServer server([&](const test::TServedRequest& req) {
    std::string range = req.Header("Range");  // "bytes=N-"
    if (range.empty()) return test::HttpReply(200, "OK", archive);
    size_t from = std::stoul(range.substr(6));
    return test::HttpReply(206, "Partial Content", archive.substr(from));
  });
  test::TForwardingProxy proxy;
  proxy.RequireLogin("dl", "pw");
  test::TTempDir tmp;
  const std::wstring file = tmp.File(L"a.zip");
  test::WriteFileBytes(file + L".part", archive.substr(0, 7));

  THTTPProxy p;
  p.Host = L"127.0.0.1";
  p.Port = proxy.Port();
  p.User = L"dl";
  p.Password = L"pw";
  THTTPRequest req;
  req.SetReqURL(server.URL(L"/files/a.zip"));
  req.SetReqMethod(rmGET);
  req.SetSaveToFile(true);
  req.SetFileName(file);
  req.SetProxy(p);
  req.RunQuery();
  EXPECT_EQ(req.ReqErrCode(), 0) << std::string(req.ReqErrMsg().begin(), req.ReqErrMsg().end());
  EXPECT_EQ(req.HttpAnswCode(), 206u);
  EXPECT_EQ(test::ReadFileBytes(file), archive);
  EXPECT_EQ(proxy.Forwarded(), 1);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].Header("Range"), "bytes=7-");
  // The proxy's login is not handed to the server as its own.
  EXPECT_EQ(server.Requests()[0].Header("Authorization"), "");
}

}  // namespace
}  // namespace zel
