// A whole scan of the machine against the reference service (class pass unpaced) against its
// floor: the bare inventory walk plus one bare WinINet post of the same encoded bytes.
//   bench_scan SERVICE_URL KEYBLOB [passes]      (default 10)
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/devices/FloorPass.h"
#include "core/win/Error.h"
#include "scan/ScanThread.h"
#include "devices/DevEnum.h"
#include "devices/SetupApi.h"
#include "service/PacketPipeline.h"
#include "service/RequestMessages.h"
#include "service/formats/ApiUrl.h"
#include "service/formats/RequestUrl.h"

namespace zel::bench {
namespace {

// Reads in 4 KiB blocks until a read fails or returns nothing. A file that cannot be opened goes
// to RaiseLastOSError, whose exception wmain catches.
std::string ReadAll(const std::wstring& path) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) RaiseLastOSError(L"CreateFileW");
  std::string out;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
  CloseHandle(f);
  return out;
}

// The least a post of these bytes costs: one WinINet request, the answer read to its end.
size_t BarePost(const std::wstring& url, const std::string& body) {
  // SplitRequestURL supplies the host, port and path, so the post reaches the port the address
  // names.
  TRequestURL parts = SplitRequestURL(url);
  // Direct connection, with no proxy between the benchmark and the service.
  HINTERNET net = InternetOpenW(L"bench", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  HINTERNET conn = InternetConnectW(net, parts.Host.c_str(), static_cast<INTERNET_PORT>(parts.Port),
                                    nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  // Reload and no cache write, so every post reaches the service rather than WinINet's cache.
  HINTERNET req = HttpOpenRequestW(conn, L"POST", parts.Uri.c_str(), L"HTTP/1.0", nullptr,
                                   nullptr, INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
  const wchar_t* headers = L"Content-Type: application/x-www-form-urlencoded\r\n";
  size_t total = 0;
  // A header length of -1 lets WinINet measure the header text up to its terminating nul.
  if (HttpSendRequestW(req, headers, static_cast<DWORD>(-1), const_cast<char*>(body.data()),
                       static_cast<DWORD>(body.size()))) {
    // The answer is read in 8 KiB blocks and only counted. If the send fails, total stays 0.
    char buf[8192];
    DWORD got = 0;
    while (InternetReadFile(req, buf, sizeof buf, &got) && got > 0) total += got;
  }
  // Closed from the request outward to the session.
  InternetCloseHandle(req);
  InternetCloseHandle(conn);
  InternetCloseHandle(net);
  return total;
}

// A marker a traced wineserver shows: the creation of a named event.
void Mark(const wchar_t* name) {
  // Only the creation shows in the trace, so the event is closed at once.
  HANDLE e = CreateEventW(nullptr, FALSE, FALSE, name);
  if (e) CloseHandle(e);
}

// A scan view that shows nothing: each call returns at once, Text hands back the id unchanged, and
// AskRetry always declines. The device list goes to a plain list view it owns, so no drawing
// enters the timed scans.
class TQuietView : public TScanView {
 public:
  std::wstring Text(const std::wstring& id) override { return id; }
  void ResetScanView(const std::wstring&) override {}
  void AddClassRow(int, const std::wstring&, const std::wstring&) override {}
  void ShowScanProgress(int, int, bool, int) override {}
  void ShowStatusText(const std::wstring&) override {}
  void StartBusyProgress() override {}
  void StopBusyProgress() override {}
  void ShowWait() override {}
  void CloseWait() override {}
  bool AskRetry(const std::wstring&) override { return false; }
  void OpenURL(const std::wstring&) override {}
  TDevListView& DevListView() override { return FPlain; }

 private:
  TPlainDevListView FPlain;
};

}  // namespace

// Runs a warm-up scan, then either one traced step sequence (passes < 0) or the timed passes and
// their breakdown. It prints medians and returns 0; it returns 1 when the warm-up scan fails.
int Run(const std::wstring& url, const std::wstring& keyBlob, int passes) {
  // Loaded once, before any scan or device walk below.
  LoadSetupApi();
  wchar_t tmp[MAX_PATH];
  // The temporary directory serves both the packet's temporary files and the report file path
  // below.
  GetTempPathW(MAX_PATH, tmp);
  TSettings settings;
  settings.ScanAPIHost = url;
  settings.ScanAPIURI = L"/api/[APIVERS]/scan?v=[PVERS]&hash=[HASH]&lang=[IFLANG]";
  settings.InstallID = L"00000000000000000000000000000000";
  settings.IDLang = 1;
  TSysVars vars;
  vars.AppName = L"zelmarine-bench";
  vars.LVers = L"1.0.0.0";
  vars.PTmpDir = tmp;
  vars.InstRepFile = std::wstring(tmp) + L"zel-bench-no-report.txt";
  TSysInfo info;
  TDrvList devices;
  TGUIDList classes;
  TQuietView view;

  // env points at locals of Run. Every scan starts and finishes inside Run, so those locals
  // outlive each TScanThread.
  TScanEnv env;
  env.DrvList = &devices;
  env.GuidList = &classes;
  env.Settings = &settings;
  env.Store = TSettingsStore::Of(settings);
  env.Vars = &vars;
  env.SysInfo = &info;
  // The service key is the whole content of the KEYBLOB file, read as bytes.
  env.Packet.ServiceKey = ReadAll(keyBlob);
  env.Packet.TmpDir = tmp;
  env.Installed = InstalledListEnv(settings, vars);
  env.PaceProgress = false;

  // Each call builds a fresh TScanThread on the same env and view, starts it, waits for it and
  // returns its Success. The scans write into devices and classes through env.
  auto scanOnce = [&] {
    TScanThread scan(env, view);
    scan.Start();
    WaitForWorker(scan);
    return scan.Success;
  };
  // Timing a scan that cannot reach the service would be meaningless, so a failed warm-up ends the
  // run with 1.
  if (!scanOnce()) {
    std::printf("the warm-up scan failed: is the reference service at the address?\n");
    return 1;
  }
  // The same bytes the scan posts: its request, encoded once outside the timing.
  std::wstring request = L"<userreq>\r\n" +
                         BuildReqHeader(info, vars, settings, env.Store, L"", false, true) +
                         BuildReqDevList(devices, env.Installed, vars.InstRepFile) +
                         L"</userreq>\r\n";
  // Encoded once here, so every bare post sends these bytes without paying for their encoding. The
  // body comes from the warm-up scan's device list.
  std::string body = EncodePacket(env.Packet, request);
  std::wstring address = BuildApiURL(ApiUrlInputsFrom(settings, vars, env.Store), kApiKindScan, false);
  // Only this untimed post's answer size is kept; it is printed at the end.
  size_t answer = BarePost(address, body);

  // Trace mode runs each step once, with no timing, and returns 0.
  if (passes < 0) {
    // One step each between markers, for a traced run (a wineserver started with -d1): the
    // wineserver requests between two markers are what the step asks of the server.
    Mark(L"zel-step-floor-walk");
    FloorPass();
    Mark(L"zel-step-floor-post");
    BarePost(address, body);
    Mark(L"zel-step-scan");
    scanOnce();
    Mark(L"zel-step-builddevlist");
    {
      TDrvList d;
      TGUIDList c;
      std::wstring level;
      TPlainDevListView plain;
      zel::BuildDevList(d, c, level, plain);
    }
    Mark(L"zel-step-end");
    return 0;
  }
  // Each pass times the floor (bare walk plus bare post) and then one whole scan back to back. A
  // burst of other load therefore tends to hit both, and the medians below damp single slow
  // passes.
  std::vector<double> floorTimes, scanTimes;
  for (int i = 0; i < passes; ++i) {
    double t0 = Seconds();
    FloorPass();
    BarePost(address, body);
    double t1 = Seconds();
    scanOnce();
    double t2 = Seconds();
    floorTimes.push_back(t1 - t0);
    scanTimes.push_back(t2 - t1);
    std::printf("pass %d: floor %.2f ms, scan %.2f ms\n", i, (t1 - t0) * 1000, (t2 - t1) * 1000);
  }
  // Where the scan's time goes, interleaved like the passes: the inventory, the request text,
  // its encoding, and the whole exchange through the service client (which encodes again and
  // posts), beside the floor's two steps.
  std::vector<double> walkTimes, textTimes, encodeTimes, sendTimes, floorWalkTimes, floorPostTimes;
  // The breakdown runs the scan's steps separately, each pass on fresh lists, with the floor's two
  // steps timed in the same pass.
  for (int i = 0; i < passes; ++i) {
    TDrvList d;
    TGUIDList c;
    std::wstring level;
    TPlainDevListView plain;
    double t0 = Seconds();
    zel::BuildDevList(d, c, level, plain);
    double t1 = Seconds();
    std::wstring text = L"<userreq>\r\n" +
                        BuildReqHeader(info, vars, settings, env.Store, L"", false, true) +
                        BuildReqDevList(d, env.Installed, vars.InstRepFile) + L"</userreq>\r\n";
    double t2 = Seconds();
    EncodePacket(env.Packet, text);
    double t3 = Seconds();
    std::wstring got;
    TErrInfo err;
    // The answer and error are not examined; only the time of the whole exchange counts.
    ClientDataSend(env.Packet, ApiUrlInputsFrom(settings, vars, env.Store), kApiKindScan, text, false, got, err);
    double t4 = Seconds();
    FloorPass();
    double t5 = Seconds();
    BarePost(address, body);
    double t6 = Seconds();
    floorWalkTimes.push_back(t5 - t4);
    floorPostTimes.push_back(t6 - t5);
    walkTimes.push_back(t1 - t0);
    textTimes.push_back(t2 - t1);
    encodeTimes.push_back(t3 - t2);
    sendTimes.push_back(t4 - t3);
    std::printf("shares pass %d: BuildDevList %.2f ms, text %.2f ms, encoding %.2f ms, exchange %.2f ms\n", i,
                (t1 - t0) * 1000, (t2 - t1) * 1000, (t3 - t2) * 1000, (t4 - t3) * 1000);
  }
  std::printf("share: BuildDevList %.2f ms, request text %.2f ms, encoding %.2f ms, "
              "client exchange %.2f ms (medians)\n",
              Median(walkTimes) * 1000, Median(textTimes) * 1000, Median(encodeTimes) * 1000,
              Median(sendTimes) * 1000);
  std::printf("share of the floor: bare walk %.2f ms, bare post %.2f ms (medians)\n",
              Median(floorWalkTimes) * 1000, Median(floorPostTimes) * 1000);
  // Medians of the first loop. With a floor of 40 ms and a scan of 50 ms, the ratio printed below
  // is 1.25.
  double floorTime = Median(floorTimes), scanTime = Median(scanTimes);
  // The counts come from the lists the scans filled through env.
  std::printf("devices: %d in %d classes, posted %zu bytes, answer %zu bytes, passes: %d\n",
              devices.Count(), classes.Count(), body.size(), answer, passes);
  std::printf("floor (bare walk + bare post): %.2f ms per pass (median)\n", floorTime * 1000);
  std::printf("whole scan: %.2f ms per pass (median)\n", scanTime * 1000);
  std::printf("ratio scan / floor: %.2f (target 1.2)\n", scanTime / floorTime);
  return 0;
}

}  // namespace zel::bench

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::printf("usage: bench_scan SERVICE_URL KEYBLOB [passes]\n");
    return 2;
  }
  try {
    const bool trace = argc > 3 && std::wstring(argv[3]) == L"trace";
    // "trace" gives -1. A number below 5 is raised to 5, so "3" gives 5, and a word that is not a
    // number reads as 0 and also gives 5. With no third argument, 10 passes run.
    return zel::bench::Run(argv[1], argv[2], trace ? -1 : argc > 3 ? std::max(5, _wtoi(argv[3])) : 10);
  } catch (const zel::EOSError& e) {
    std::printf("bench_scan: %ls\n", e.Text().c_str());
    return 1;
  }
}
