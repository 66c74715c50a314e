#include "tests/service/ForwardingProxy.h"

#include <ws2tcpip.h>

#include <cctype>
#include <cstdlib>

namespace zel::test {
namespace {

std::string Base64(const std::string& in) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    unsigned v =
        (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
  }
  if (i + 1 == in.size()) {
    unsigned v = (unsigned char)in[i] << 16;
    out += std::string{kAlphabet[(v >> 18) & 63], kAlphabet[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == in.size()) {
    unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
    out += std::string{kAlphabet[(v >> 18) & 63], kAlphabet[(v >> 12) & 63],
                       kAlphabet[(v >> 6) & 63], '='};
  }
  return out;
}

bool StartsWithNoCase(const std::string& line, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i)
    if (i >= line.size() || std::tolower((unsigned char)line[i]) != prefix[i]) return false;
  return true;
}

// Sends the request to 127.0.0.1:port and returns every byte of the answer.
std::string Exchange(unsigned short port, const std::string& bytes) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  std::string answer;
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
    send(s, bytes.data(), static_cast<int>(bytes.size()), 0);
    char buf[8192];
    int got;
    while ((got = recv(s, buf, sizeof(buf), 0)) > 0) answer.append(buf, static_cast<size_t>(got));
  }
  closesocket(s);
  return answer;
}

}  // namespace

TForwardingProxy::TForwardingProxy()
    : FServer([this](const TServedRequest& req) { return Handle(req); }) {}

void TForwardingProxy::RequireLogin(const std::string& user, const std::string& password) {
  FAuthorization = "Basic " + Base64(user + ":" + password);
}

int TForwardingProxy::Forwarded() {
  return static_cast<int>(InterlockedCompareExchange(&FForwarded, 0, 0));
}
int TForwardingProxy::Refused() {
  return static_cast<int>(InterlockedCompareExchange(&FRefused, 0, 0));
}

TServedReply TForwardingProxy::Handle(const TServedRequest& req) {
  if (!FAuthorization.empty() && req.Header("Proxy-Authorization") != FAuthorization) {
    InterlockedIncrement(&FRefused);
    return HttpReply(407, "Proxy Authentication Required", "login",
                     "Proxy-Authenticate: Basic realm=\"test\"\r\n");
  }
  // "POST http://127.0.0.1:PORT/path HTTP/1.0": only loopback targets, as in every test.
  size_t lineEnd = req.Head.find("\r\n");
  std::string line = req.Head.substr(0, lineEnd);
  size_t sp1 = line.find(' ');
  size_t sp2 = line.rfind(' ');
  std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string prefix = "http://127.0.0.1:";
  if (target.compare(0, prefix.size(), prefix) != 0)
    return HttpReply(502, "Bad Gateway", "not a loopback http target");
  size_t slash = target.find('/', prefix.size());
  unsigned short port =
      static_cast<unsigned short>(std::atoi(target.substr(prefix.size()).c_str()));
  std::string path = slash == std::string::npos ? "/" : target.substr(slash);

  std::string out = line.substr(0, sp1) + " " + path + " HTTP/1.0\r\n";
  size_t at = lineEnd + 2;
  while (at < req.Head.size()) {
    size_t end = req.Head.find("\r\n", at);
    std::string header = req.Head.substr(at, end - at);
    at = end + 2;
    if (StartsWithNoCase(header, "proxy-") || StartsWithNoCase(header, "connection:") ||
        StartsWithNoCase(header, "keep-alive:"))
      continue;
    out += header + "\r\n";
  }
  out += "Connection: close\r\n\r\n" + req.Body;
  InterlockedIncrement(&FForwarded);
  TServedReply reply;
  reply.Bytes = Exchange(port, out);
  return reply;
}

}  // namespace zel::test
