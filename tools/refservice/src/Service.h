#pragma once
// The reference driver service: scan and driver-request posts, archive downloads, the small
// project site the local profile points at, and the state folder through which tests watch
// it (every decoded request, an access log) and break it (the "faults" file).
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "Answer.h"
#include "Catalog.h"
#include "Faults.h"
#include "Http.h"
#include "Packet.h"

namespace zel::refsvc {

struct TServiceOptions {
  std::string Host = "127.0.0.1";
  int Port = 0;
  std::string KeyPath, CatalogDir, StateDir;
  THttpLimits Limits;
  // Numbered request files (decoded texts, answers, unreadable bodies) of only the latest this
  // many requests stay in STATE/requests; 0 keeps none. An unreadable body is kept up to
  // kKeptBodyBytes.
  int KeepRequests = 200;
  int MaxBlocks = 1024;
  // Partner tool installers: a plain file of this folder is served under /files/ by its name
  // when no catalog archive has that name. Empty: none.
  std::string ToolsDir;
};

constexpr size_t kKeptBodyBytes = 256 * 1024;

class TService {
 public:
  // Loads the key and indexes the catalog, then binds. Throws std::runtime_error on failure.
  explicit TService(const TServiceOptions& options);
  int Port() const { return FServer->Port(); }
  std::string BaseUrl() const;
  // The scheme, host and port that archive addresses in answers to this request start with.
  std::string BaseUrlFor(const THttpRequest& req) const;
  const TCatalog& Catalog() const { return FCatalog; }
  const std::vector<std::string>& Warnings() const { return FWarnings; }
  void Run() { FServer->Run(); }
  void Stop() { FServer->Stop(); }

 private:
  void Handle(const THttpRequest& req, THttpConnection& conn, const TFaults& faults);
  void HandleApi(const THttpRequest& req, THttpConnection& conn, const TFaults& faults,
                 TRequestKind kind, long seq);
  void HandleDownload(const THttpRequest& req, THttpConnection& conn, const TFaults& faults,
                      long seq);
  void HandleSite(const THttpRequest& req, THttpConnection& conn, long seq);
  void Log(long seq, const THttpRequest& req, int status, uint64_t bytes);
  void Keep(const std::string& name, const std::string& bytes);
  void ForgetOld(long seq);

  TServiceOptions FOptions;
  TPrivateKey FKey;
  TCatalog FCatalog;
  TPhoneImages FImages;
  std::vector<std::string> FWarnings;
  TFaultStore FFaults;
  std::atomic<long> FSeq{0};
  std::mutex FLogLock;
  std::mutex FForgetLock;
  long FForgotten = 0;  // numbered request files up to this one are gone
  std::unique_ptr<THttpServer> FServer;
};

}  // namespace zel::refsvc
