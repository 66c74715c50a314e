// One archive download through THTTPRequest: prints seconds, bytes and the peak memory of the
// process, so that a script can set them against curl fetching the same URL.
#include <windows.h>
#include <psapi.h>

#include <cstdio>

#include "service/HttpRequest.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: service_download_bench URL FILE\n");
    return 2;
  }
  // The counter brackets RunQuery alone; setup and the reports after it are outside the timing.
  LARGE_INTEGER freq, start, end;
  QueryPerformanceFrequency(&freq);
  uint64_t progressCalls = 0;
  zel::THTTPRequest req;
  req.SetReqURL(argv[1]);
  req.SetReqMethod(zel::rmGET);
  req.SetConnTimeOut(20000);
  req.SetSaveToFile(true);
  req.SetFileName(argv[2]);
  // The callback only counts calls; its byte counts are ignored.
  req.SetOnProgress([&](zel::THTTPRequest&, uint64_t, uint64_t) { ++progressCalls; });
  QueryPerformanceCounter(&start);
  req.RunQuery();
  QueryPerformanceCounter(&end);

  PROCESS_MEMORY_COUNTERS mem{};
  mem.cb = sizeof(mem);
  GetProcessMemoryInfo(GetCurrentProcess(), &mem, sizeof(mem));
  WIN32_FILE_ATTRIBUTE_DATA fad{};
  // The byte count is the size of the saved file on disk. If the file is absent, fad stays zeroed
  // and 0 bytes is reported.
  GetFileAttributesExW(argv[2], GetFileExInfoStandard, &fad);
  const double seconds = double(end.QuadPart - start.QuadPart) / double(freq.QuadPart);
  // Joins the high and low 32-bit halves of the file size into one 64-bit count.
  const uint64_t bytes = (uint64_t(fad.nFileSizeHigh) << 32) | fad.nFileSizeLow;
  std::printf("code=%d status=%u seconds=%.3f bytes=%llu peak_working_set_mb=%.1f "
              "peak_pagefile_mb=%.1f progress_calls=%llu\n",
              req.ReqErrCode(), req.HttpAnswCode(), seconds,
              static_cast<unsigned long long>(bytes), mem.PeakWorkingSetSize / 1048576.0,
              mem.PeakPagefileUsage / 1048576.0, static_cast<unsigned long long>(progressCalls));
  // Exits 0 only when ReqErrCode is 0, whatever the HTTP status was.
  return req.ReqErrCode() == 0 ? 0 : 1;
}
