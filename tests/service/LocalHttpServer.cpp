#include "tests/service/LocalHttpServer.h"


#include <ws2tcpip.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace zel::test {
namespace {

struct TWinsock {
  TWinsock() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~TWinsock() { WSACleanup(); }
};

// The static is built once, on the first call, so Winsock stays started until the program exits.
void EnsureWinsock() { static TWinsock winsock; }

// Port 0 makes the system pick a free port, which getsockname then reads back. Throws if the
// socket cannot be created or bound.
SOCKET BindLoopback(unsigned short& port) {
  EnsureWinsock();
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) throw std::runtime_error("socket failed");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
    throw std::runtime_error("bind failed");
  int len = sizeof(addr);
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string TServedRequest::Header(const std::string& name) const {
  // Only the search uses the lowercased copy; the value is cut from Head itself, whose offsets
  // match. The leading CRLF keeps the request line from matching, and keeps a short name from
  // matching the tail of a longer one such as Content-Length. A line "Content-Length: 12" gives
  // "12".
  std::string lowerHead = Lower(Head);
  std::string key = "\r\n" + Lower(name) + ":";
  size_t at = lowerHead.find(key);
  if (at == std::string::npos) return "";
  size_t start = at + key.size();
  while (start < Head.size() && Head[start] == ' ') ++start;
  size_t end = Head.find("\r\n", start);
  return Head.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TServedReply HttpReply(int status, const std::string& reason, const std::string& body,
                       const std::string& extraHeaders, bool withLength) {
  TServedReply r;
  // HttpReply(200, "OK", "abc") gives "HTTP/1.0 200 OK\r\nContent-Length: 3\r\nConnection:
  // close\r\n\r\nabc". extraHeaders must bring its own CRLF line ends.
  r.Bytes = "HTTP/1.0 " + std::to_string(status) + " " + reason + "\r\n" + extraHeaders;
  if (withLength) r.Bytes += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  r.Bytes += "Connection: close\r\n\r\n" + body;
  return r;
}

TLocalHttpServer::TLocalHttpServer(THandler handler) : FHandler(std::move(handler)) {
  InitializeCriticalSection(&FLock);
  SOCKET s = BindLoopback(FPort);
  listen(s, 16);
  FListener = s;
  FThread = CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
}

TLocalHttpServer::~TLocalHttpServer() {
  // Closing the listener makes the blocked accept return INVALID_SOCKET.
  closesocket(static_cast<SOCKET>(FListener));
  WaitForSingleObject(FThread, 10000);
  CloseHandle(FThread);
  DeleteCriticalSection(&FLock);
}

unsigned short TLocalHttpServer::FreePort() {
  unsigned short port = 0;
  SOCKET s = BindLoopback(port);
  closesocket(s);
  return port;
}

std::wstring TLocalHttpServer::URL(const std::wstring& path) const {
  return L"http://127.0.0.1:" + std::to_wstring(FPort) + path;
}

std::vector<TServedRequest> TLocalHttpServer::Requests() {
  EnterCriticalSection(&FLock);
  std::vector<TServedRequest> copy = FRequests;
  LeaveCriticalSection(&FLock);
  return copy;
}

DWORD WINAPI TLocalHttpServer::ThreadProc(void* self) {
  static_cast<TLocalHttpServer*>(self)->Serve();
  return 0;
}

void TLocalHttpServer::Serve() {
  for (;;) {
    SOCKET c = accept(static_cast<SOCKET>(FListener), nullptr, nullptr);
    if (c == INVALID_SOCKET) return;
    std::string data;
    char buf[8192];
    size_t headEnd = std::string::npos;
    TServedRequest req;
    for (;;) {
      if (headEnd == std::string::npos) headEnd = data.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        // Head keeps the last header's CRLF so that Header can find that header. A missing length
        // reads as 0. With headEnd 40 and a length of 5, reading stops once 49 bytes are in.
        req.Head = data.substr(0, headEnd + 2);
        size_t want = static_cast<size_t>(std::atoll(req.Header("Content-Length").c_str()));
        if (data.size() >= headEnd + 4 + want) {
          req.Body = data.substr(headEnd + 4, want);
          break;
        }
      }
      int got = recv(c, buf, sizeof(buf), 0);
      if (got <= 0) break;
      data.append(buf, static_cast<size_t>(got));
      if (data[0] == '\x16') break;  // a TLS handshake: this server speaks plain HTTP only
    }
    req.Raw = data;
    EnterCriticalSection(&FLock);
    FRequests.push_back(req);
    LeaveCriticalSection(&FLock);
    // Without a complete head the handler is skipped and nothing is sent.
    TServedReply reply = req.Head.empty() ? TServedReply() : FHandler(req);
    size_t total = reply.CutAfter < reply.Bytes.size() ? reply.CutAfter : reply.Bytes.size();
    size_t sent = 0;
    while (sent < total) {
      size_t piece = total - sent;
      // For a 100-byte reply with PiecesAfter 40 and PieceBytes 25, the sends are 40, 25, 25 and
      // 10 bytes, with a pause after each of the first three.
      if (sent < reply.PiecesAfter) piece = std::min(piece, reply.PiecesAfter - sent);
      else if (reply.PieceBytes > 0 && piece > reply.PieceBytes) piece = reply.PieceBytes;
      int n = send(c, reply.Bytes.data() + sent, static_cast<int>(piece), 0);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
      if (reply.PauseMs > 0 && sent < total && sent >= reply.PiecesAfter)
        Sleep(static_cast<DWORD>(reply.PauseMs));
    }
    // Holding delays the close, so the client must find the end of the body through
    // Content-Length.
    if (reply.HoldMs > 0) Sleep(static_cast<DWORD>(reply.HoldMs));
    shutdown(c, SD_BOTH);
    closesocket(c);
  }
}

}  // namespace zel::test
