// zel-refservice: the reference driver service.
//   zel-refservice --host 127.0.0.1 --port N --key PRIVATE.pem --catalog DIR --state DIR
//                  [--max-body BYTES] [--max-connections N] [--request-deadline-ms MS]
//                  [--keep-requests N]
// Port 0 takes a free port; the port in use is written to STATE/port once the service listens.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "Service.h"

namespace {

zel::refsvc::TService* GService = nullptr;

void OnSignal(int) {
  if (GService) GService->Stop();
}

int Usage() {
  std::cerr << "usage: zel-refservice --host ADDRESS --port N --key PRIVATE.pem --catalog DIR "
               "--state DIR [--max-body BYTES] [--max-connections N] [--request-deadline-ms MS] "
               "[--keep-requests N] [--tools DIR]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  zel::refsvc::TServiceOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    std::string value = argv[++i];
    if (arg == "--host")
      options.Host = value;
    else if (arg == "--port")
      options.Port = std::atoi(value.c_str());
    else if (arg == "--key")
      options.KeyPath = value;
    else if (arg == "--catalog")
      options.CatalogDir = value;
    else if (arg == "--state")
      options.StateDir = value;
    else if (arg == "--max-body")
      options.Limits.MaxBody = static_cast<size_t>(std::atoll(value.c_str()));
    else if (arg == "--max-connections")
      options.Limits.MaxConnections = std::atoi(value.c_str());
    else if (arg == "--request-deadline-ms")
      options.Limits.RequestDeadlineMs = std::atoi(value.c_str());
    else if (arg == "--keep-requests")
      options.KeepRequests = std::atoi(value.c_str());
    else if (arg == "--tools")
      options.ToolsDir = value;
    else
      return Usage();
  }
  if (options.KeyPath.empty() || options.CatalogDir.empty() || options.StateDir.empty() ||
      options.Port < 0 || options.Port > 65535 || options.Limits.MaxConnections < 1 ||
      options.Limits.RequestDeadlineMs < 1 || options.KeepRequests < 0) {
    return Usage();
  }
  try {
    zel::refsvc::TService service(options);
    for (const auto& w : service.Warnings()) std::cerr << "zel-refservice: catalog: " << w << "\n";
    GService = &service;
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);
    {
      std::string tmp = options.StateDir + "/port.tmp";
      std::ofstream(tmp) << service.Port() << "\n";
      std::rename(tmp.c_str(), (options.StateDir + "/port").c_str());
    }
    std::cout << "zel-refservice: " << service.Catalog().Packages().size()
              << " driver packages, listening on " << service.BaseUrl() << std::endl;
    service.Run();
    GService = nullptr;
  } catch (const std::exception& e) {
    std::cerr << "zel-refservice: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
