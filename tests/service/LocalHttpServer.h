#pragma once
// A scripted HTTP server on 127.0.0.1 inside the test program (Winsock, one thread): each
// connection is read up to the end of its body, answered with the bytes the handler returns,
// and closed. Every request is recorded as received.
#include <winsock2.h>  // before <windows.h>, which would pull in the old winsock
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace zel::test {

struct TServedRequest {
  std::string Head;  // request line and headers as received, up to the blank line
  std::string Body;
  std::string Raw;   // every byte received
  std::string Header(const std::string& name) const;  // value of one header, "" when absent
};

struct TServedReply {
  std::string Bytes;               // status line, headers and body, exactly as sent
  size_t CutAfter = std::string::npos;  // close the connection after this many bytes
  size_t PieceBytes = 0;  // when set: sent in pieces of this size, PauseMs apart,
  size_t PiecesAfter = 0; // after this many bytes sent at once (the head, say)
  int PauseMs = 0;
  int HoldMs = 0;         // keep the connection open this long after the last byte
};

// A reply with Content-Length (unless withLength is false) and the given extra header lines.
TServedReply HttpReply(int status, const std::string& reason, const std::string& body,
                       const std::string& extraHeaders = "", bool withLength = true);

class TLocalHttpServer {
 public:
  using THandler = std::function<TServedReply(const TServedRequest&)>;
  explicit TLocalHttpServer(THandler handler);
  ~TLocalHttpServer();
  TLocalHttpServer(const TLocalHttpServer&) = delete;
  TLocalHttpServer& operator=(const TLocalHttpServer&) = delete;

  unsigned short Port() const { return FPort; }
  std::wstring URL(const std::wstring& path) const;
  std::vector<TServedRequest> Requests();

  // A loopback port on which nothing listens (bound, then released).
  static unsigned short FreePort();

 private:
  static DWORD WINAPI ThreadProc(void* self);
  void Serve();

  THandler FHandler;
  UINT_PTR FListener = ~UINT_PTR(0);
  unsigned short FPort = 0;
  HANDLE FThread = nullptr;
  CRITICAL_SECTION FLock;
  std::vector<TServedRequest> FRequests;
};

}  // namespace zel::test
