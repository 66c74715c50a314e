#pragma once
// A small HTTP/1.x server on one loopback socket: one thread and one request per connection,
// always "Connection: close". The service needs to misbehave on purpose (refuse, reset, drop,
// cut a body short, trickle it), which is why the socket work is in our own hands.
#include <any>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zel::refsvc {

struct THttpRequest {
  std::string Method, Target, Path, Query, Version;  // Version: "HTTP/1.0" or "HTTP/1.1"
  std::map<std::string, std::string> Headers;        // names in lower case
  std::string Body;
  std::string Header(const std::string& lowerName) const;
};

class THttpConnection {
 public:
  // minRate > 0: each piece of kPiece bytes must be taken by the peer within kPiece / minRate
  // seconds, or Send gives up.
  explicit THttpConnection(int fd, int minRate = 0) : FFd(fd), FMinRate(minRate) {}
  static constexpr size_t kPiece = 16384;
  bool Send(const std::string& bytes);       // false once the peer is gone or takes too long
  bool TooSlow() const { return FTooSlow; }  // a piece missed its deadline
  void Reset();                              // close with RST instead of FIN
  int Fd() const { return FFd; }
  std::any Context;  // what the open hook chose for this connection

 private:
  int FFd;
  int FMinRate;
  bool FTooSlow = false;
};

// What one peer can hold of the service: a flood of large posts or slow connections must not
// take memory, threads or time without bound.
struct THttpLimits {
  size_t MaxBody = 4 * 1024 * 1024;  // a post announcing more is answered 413 unread
  int MaxConnections = 64;           // beyond this many at once, 503 and close at once
  int RequestDeadlineMs = 20000;     // head and body must have arrived within this
  int DrainMs = 1000;  // after the answer, what the peer still sends is read this long at most
  int MinRate = 512;   // bytes per second a peer must take (each piece of 16 KiB within 32 s)
};

class THttpServer {
 public:
  // Called once per connection before it is read; false resets it at once.
  using TOpenHook = std::function<bool(THttpConnection&)>;
  // Called with each well-formed request; writes the whole response itself.
  using THandler = std::function<void(const THttpRequest&, THttpConnection&)>;
  // Called about ten times a second: true keeps the listening socket closed.
  using TRefuseProbe = std::function<bool()>;

  // Binds at once; port 0 takes any free port. Throws std::runtime_error when it cannot bind.
  THttpServer(const std::string& host, int port, THandler handler, TOpenHook open,
              TRefuseProbe refuse, THttpLimits limits = THttpLimits());
  ~THttpServer();
  THttpServer(const THttpServer&) = delete;
  THttpServer& operator=(const THttpServer&) = delete;

  int Port() const { return FPort; }
  void Run();   // serves until Stop
  void Stop();  // from any thread; Run returns once open connections have ended
  bool Stopping() const { return FStop; }  // long answers end early once this is set

  static constexpr size_t kMaxHeader = 64 * 1024;
  const THttpLimits& Limits() const { return FLimits; }

 private:
  void Listen();
  void Serve(int fd);
  std::string FHost;
  int FPort;
  int FListen = -1;
  THandler FHandler;
  TOpenHook FOpen;
  TRefuseProbe FRefuse;
  THttpLimits FLimits;
  std::atomic<bool> FStop{false};
  std::mutex FLock;
  std::condition_variable FIdle;
  int FActive = 0;
};

// The request line and headers up to (not including) the blank line; false when malformed.
bool ParseRequestHead(const std::string& head, THttpRequest& req);

// Writes a status line, the headers, "Connection: close" and the body.
std::string ResponseHead(const THttpRequest& req, int status,
                         const std::vector<std::pair<std::string, std::string>>& headers);
const char* StatusText(int status);

}  // namespace zel::refsvc
