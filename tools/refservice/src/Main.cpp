// zel-refservice: the reference driver service.
//   zel-refservice --host 127.0.0.1 --port N --key PRIVATE.pem --catalog DIR --state DIR
//                  [--max-body BYTES] [--max-connections N] [--request-deadline-ms MS]
//                  [--drain-ms MS] [--min-rate BYTES_PER_S] [--max-blocks N]
//                  [--keep-requests N] [--tools DIR]
// Port 0 takes a free port; the port in use is written to STATE/port once the service listens.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "Options.h"
#include "Service.h"

namespace {

zel::refsvc::TService* GService = nullptr;

void OnSignal(int) {
  if (GService) GService->Stop();
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever the service writes (decoded inventories, logs) is for its own user only.
  umask(077);
  zel::refsvc::TServiceOptions options;
  std::string error;
  if (!zel::refsvc::ParseOptions(argc, argv, options, error)) {
    std::cerr << "zel-refservice: " << error << "\n" << zel::refsvc::kUsage;
    return 2;
  }
  try {
    zel::refsvc::TService service(options);
    for (const auto& w : service.Warnings()) std::cerr << "zel-refservice: catalog: " << w << "\n";
    GService = &service;
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);
    {
      std::string tmp = options.StateDir + "/port." + std::to_string(getpid()) + ".tmp";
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
