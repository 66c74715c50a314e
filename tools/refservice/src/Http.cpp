#include "Http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "Text.h"

namespace zel::refsvc {

namespace {

using TClock = std::chrono::steady_clock;

// One recv that waits no later than the deadline; -1 once it has passed.
ssize_t RecvBefore(int fd, char* buf, size_t size, TClock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
  if (left.count() <= 0) return -1;
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return -1;
  return recv(fd, buf, size, 0);
}

// Reads until the blank line that ends the headers; leftover body bytes stay in "rest".
bool ReadHead(int fd, std::string& head, std::string& rest, TClock::time_point deadline) {
  std::string buf;
  char chunk[4096];
  while (true) {
    size_t end = buf.find("\r\n\r\n");
    if (end != std::string::npos) {
      head = buf.substr(0, end + 2);
      rest = buf.substr(end + 4);
      return true;
    }
    if (buf.size() > THttpServer::kMaxHeader) return false;
    ssize_t n = RecvBefore(fd, chunk, sizeof chunk, deadline);
    if (n <= 0) return false;
    buf.append(chunk, static_cast<size_t>(n));
  }
}

void SendSimple(int fd, int status, const std::string& body) {
  std::string text =
      std::string("HTTP/1.1 ") + std::to_string(status) + " " + StatusText(status) +
      "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\nConnection: close\r\n\r\n" + body;
  THttpConnection(fd).Send(text);
}

}  // namespace

bool ParseRequestHead(const std::string& head, THttpRequest& req) {
  size_t lineEnd = head.find("\r\n");
  std::string line = head.substr(0, lineEnd);
  size_t a = line.find(' '), b = line.rfind(' ');
  if (a == std::string::npos || a == b) return false;
  req.Method = line.substr(0, a);
  req.Target = line.substr(a + 1, b - a - 1);
  req.Version = line.substr(b + 1);
  if (req.Version != "HTTP/1.0" && req.Version != "HTTP/1.1") return false;
  if (req.Target.empty() || req.Target[0] != '/') return false;
  size_t q = req.Target.find('?');
  req.Path = req.Target.substr(0, q);
  req.Query = q == std::string::npos ? "" : req.Target.substr(q + 1);
  size_t pos = lineEnd + 2;
  while (pos < head.size()) {
    size_t end = head.find("\r\n", pos);
    if (end == std::string::npos) end = head.size();  // a last line without its CR LF
    std::string h = head.substr(pos, end - pos);
    pos = end + 2;
    size_t colon = h.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    req.Headers[Lower(Trim(h.substr(0, colon)))] = Trim(h.substr(colon + 1));
  }
  return true;
}

std::string THttpRequest::Header(const std::string& lowerName) const {
  auto it = Headers.find(lowerName);
  return it == Headers.end() ? std::string() : it->second;
}

bool THttpConnection::Send(const std::string& bytes) {
  size_t sent = 0;
  if (FMinRate <= 0) {
    while (sent < bytes.size()) {
      ssize_t n = send(FFd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }
  // A peer that takes a download a few bytes at a time would hold its thread for days: every
  // piece has its own deadline, so a fast start buys no time for a stall later.
  const auto perPiece = std::chrono::milliseconds(static_cast<int64_t>(kPiece) * 1000 / FMinRate);
  while (sent < bytes.size()) {
    const size_t pieceEnd = std::min(bytes.size(), sent + kPiece);
    const auto deadline = TClock::now() + perPiece;
    while (sent < pieceEnd) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
      pollfd p{FFd, POLLOUT, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) == 0) {
        FTooSlow = true;
        return false;
      }
      ssize_t n = send(FFd, bytes.data() + sent, pieceEnd - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
  }
  return true;
}

void THttpConnection::Reset() {
  linger l{1, 0};
  setsockopt(FFd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

const char* StatusText(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 411:
      return "Length Required";
    case 413:
      return "Payload Too Large";
    case 416:
      return "Range Not Satisfiable";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

std::string ResponseHead(const THttpRequest& req, int status,
                         const std::vector<std::pair<std::string, std::string>>& headers) {
  std::string head = (req.Version == "HTTP/1.0" ? "HTTP/1.0 " : "HTTP/1.1 ") +
                     std::to_string(status) + " " + StatusText(status) + "\r\n";
  for (const auto& [name, value] : headers) head += name + ": " + value + "\r\n";
  head += "Connection: close\r\n\r\n";
  return head;
}

THttpServer::THttpServer(const std::string& host, int port, THandler handler, TOpenHook open,
                         TRefuseProbe refuse, THttpLimits limits)
    : FHost(host),
      FPort(port),
      FHandler(std::move(handler)),
      FOpen(std::move(open)),
      FRefuse(std::move(refuse)),
      FLimits(limits) {
  Listen();
}

THttpServer::~THttpServer() {
  Stop();
  if (FListen >= 0) close(FListen);
}

void THttpServer::Listen() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket: " + std::string(std::strerror(errno)));
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(FPort));
  if (inet_pton(AF_INET, FHost.c_str(), &addr.sin_addr) != 1) {
    close(fd);
    throw std::runtime_error("not an IPv4 address: " + FHost);
  }
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 64) != 0) {
    std::string why = std::strerror(errno);
    close(fd);
    throw std::runtime_error("cannot listen on " + FHost + ":" + std::to_string(FPort) + ": " +
                             why);
  }
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  FPort = ntohs(addr.sin_port);
  FListen = fd;
}

void THttpServer::Run() {
  while (!FStop) {
    bool refuse = FRefuse && FRefuse();
    if (refuse && FListen >= 0) {
      close(FListen);
      FListen = -1;
    } else if (!refuse && FListen < 0) {
      try {
        Listen();
      } catch (const std::exception&) {
        // The port is briefly busy after a close: try again at the next tick.
      }
    }
    if (FListen < 0) {
      usleep(100 * 1000);
      continue;
    }
    pollfd p{FListen, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    int fd = accept(FListen, nullptr, nullptr);
    if (fd < 0) continue;
    {
      std::lock_guard<std::mutex> hold(FLock);
      if (FActive >= FLimits.MaxConnections) {
        // Told at once and closed: a flood costs no thread and leaves the others served.
        timeval brief{0, 200 * 1000};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &brief, sizeof brief);
        SendSimple(fd, 503, "too many connections\n");
        close(fd);
        continue;
      }
      ++FActive;
    }
    std::thread([this, fd] {
      Serve(fd);
      close(fd);
      std::lock_guard<std::mutex> hold(FLock);
      if (--FActive == 0) FIdle.notify_all();
    }).detach();
  }
  std::unique_lock<std::mutex> hold(FLock);
  FIdle.wait(hold, [this] { return FActive == 0; });
}

void THttpServer::Stop() { FStop = true; }

void THttpServer::Serve(int fd) {
  THttpConnection conn(fd, FLimits.MinRate);
  if (FOpen && !FOpen(conn)) {
    conn.Reset();
    return;
  }
  timeval tv{30, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  // A peer that trickles its request is cut off, however regularly the bytes come.
  const auto deadline = TClock::now() + std::chrono::milliseconds(FLimits.RequestDeadlineMs);
  std::string head, rest;
  THttpRequest req;
  if (!ReadHead(fd, head, rest, deadline)) return;
  if (!ParseRequestHead(head, req)) return SendSimple(fd, 400, "malformed request\n");
  if (!req.Header("transfer-encoding").empty()) {
    return SendSimple(fd, 411, "send the body with a Content-Length\n");
  }
  std::string lengthText = req.Header("content-length");
  size_t length = 0;
  if (!lengthText.empty()) {
    if (!std::all_of(lengthText.begin(), lengthText.end(), ::isdigit) || lengthText.size() > 12) {
      return SendSimple(fd, 400, "bad Content-Length\n");
    }
    length = std::stoull(lengthText);
    if (length > FLimits.MaxBody) return SendSimple(fd, 413, "body too large\n");
  }
  if (Lower(req.Header("expect")) == "100-continue" && rest.size() < length) {
    conn.Send("HTTP/1.1 100 Continue\r\n\r\n");
  }
  req.Body = rest.substr(0, length);
  char chunk[16384];
  while (req.Body.size() < length) {
    ssize_t n = RecvBefore(fd, chunk, std::min(sizeof chunk, length - req.Body.size()), deadline);
    if (n <= 0) return;
    req.Body.append(chunk, static_cast<size_t>(n));
  }
  FHandler(req, conn);
  // What the socket still holds would keep flowing to a slow peer after a close: drop it.
  if (conn.TooSlow()) return conn.Reset();
  shutdown(fd, SHUT_WR);
  // Let the peer read the answer before the socket goes: drain what it still sends, but only
  // for so long, or a peer that keeps sending would keep the connection forever.
  const auto drainEnd = TClock::now() + std::chrono::milliseconds(FLimits.DrainMs);
  while (RecvBefore(fd, chunk, sizeof chunk, drainEnd) > 0) {
  }
}

}  // namespace zel::refsvc
