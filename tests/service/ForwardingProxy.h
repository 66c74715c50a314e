#pragma once
// A plain HTTP proxy on 127.0.0.1 inside the test program: it forwards every request whose
// target is an absolute http:// address to that host and hands the answer back, counting what
// it forwarded. With a login set it first asks for Basic credentials (407) and forwards only
// requests that carry them.
#include <string>

#include "tests/service/LocalHttpServer.h"

namespace zel::test {

class TForwardingProxy {
 public:
  TForwardingProxy();
  // Ask for this user name and password before forwarding.
  void RequireLogin(const std::string& user, const std::string& password);

  unsigned short Port() const { return FServer.Port(); }
  std::wstring Address() const { return L"127.0.0.1:" + std::to_wstring(Port()); }
  int Forwarded();
  int Refused();  // requests answered 407

 private:
  TServedReply Handle(const TServedRequest& req);

  std::string FAuthorization;  // expected Proxy-Authorization value; empty: none asked
  volatile LONG FForwarded = 0;
  volatile LONG FRefused = 0;
  TLocalHttpServer FServer;  // last: its thread calls Handle
};

}  // namespace zel::test
