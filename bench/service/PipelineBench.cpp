// The packet pipeline stage by stage for a scan request of N devices (300 by default): the
// time of each stage and the size of its output, averaged over several runs.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "core/text/Convert.h"
#include "service/RsaEncrypt.h"
#include "service/formats/Base64.h"
#include "service/formats/RequestText.h"
#include "service/formats/UrlEncode.h"
#include "service/formats/Zlib.h"

namespace {

// Seconds from the performance counter. The frequency is read once, on the first call, through the
// static initialiser.
double Now() {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) / double(freq.QuadPart);
}

// Builds N devices that differ only by their index in the UID, hardware IDs, driver version and
// name, so the text grows in step with N. No installed list is passed.
std::wstring SampleRequest(int devices) {
  zel::TReqHeaderValues h;
  h.CompManuf = L"Sample Maker";
  h.OSFullName = L"Windows 10 Pro 64-bit";
  std::vector<zel::TReqDevice> list;
  for (int i = 0; i < devices; ++i) {
    zel::TReqDevice d;
    const std::wstring n = std::to_wstring(i);
    d.DeviceUID = L"PCI\\VEN_8086&DEV_" + n + L"&SUBSYS_00000000&REV_01\\3&11583659&0&" + n;
    d.ClassGUID = L"{4D36E97D-E325-11CE-BFC1-08002BE10318}";
    d.HardwareID = L"PCI\\VEN_8086&DEV_" + n + L"&SUBSYS_00000000, PCI\\VEN_8086&DEV_" + n;
    d.CompatibleIDS = L"PCI\\VEN_8086&CC_060400, PCI\\CC_0604";
    d.DriverDate = L"6-21-2006";
    d.DriverVersion = L"10.0.19041." + n;
    d.LocInfPath = L"machine.inf";
    d.LocInfSection = L"pci_bridge";
    d.DevName = L"Sample device number " + n;
    d.ProviderName = L"Microsoft";
    d.ClassName = L"System devices";
    d.DrvInstRankInt = L"4294967295";
    d.DrvInstRankHex = L"FFFFFFFF";
    list.push_back(d);
  }
  return zel::BuildUserReq(zel::BuildReqHeaderText(h), zel::BuildReqDevListText(list, {}));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: service_pipeline_bench KEYBLOB [DEVICES]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string key((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // _wtoi reads a word that is not a number as 0, which gives a request with no devices.
  const int devices = argc > 2 ? _wtoi(argv[2]) : 300;
  const std::wstring request = SampleRequest(devices);
  const int runs = 20;
  double t[6] = {};
  size_t sizes[6] = {};
  // Each stage feeds the next: UTF-8, zlib, RSA, base64 lines, then the URL-encoded "data=" form
  // body.
  for (int r = 0; r < runs; ++r) {
    double a = Now();
    std::string utf8 = zel::WideToUtf8(request);
    double b = Now();
    std::string z = zel::ZlibCompress(utf8);
    double c = Now();
    std::string rsa = zel::RSAEncryptStream(z, key);
    double d = Now();
    std::string b64 = zel::Base64EncodeLines(rsa);
    double e = Now();
    std::string body = "data=" + zel::URLEncode(b64);
    double f = Now();
    // t[5] adds up the whole chain, so the percentages below are shares of it. The sizes are
    // overwritten in each run, so the printed sizes are those of the last run.
    t[0] += b - a; t[1] += c - b; t[2] += d - c; t[3] += e - d; t[4] += f - e; t[5] += f - a;
    sizes[0] = utf8.size(); sizes[1] = z.size(); sizes[2] = rsa.size();
    sizes[3] = b64.size(); sizes[4] = body.size(); sizes[5] = body.size();
  }
  const char* names[6] = {"utf8", "zlib", "rsa", "base64", "urlencode", "total"};
  std::printf("devices=%d text_chars=%zu runs=%d\n", devices, request.size(), runs);
  for (int i = 0; i < 6; ++i)
    std::printf("%-10s %8.3f ms  %7.1f%% of total  out=%zu bytes\n", names[i],
                t[i] * 1000.0 / runs, 100.0 * t[i] / t[5], sizes[i]);
  return 0;
}
