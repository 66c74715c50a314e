// The floor of the download benchmark: the least a WinINet program does to fetch a URL into a
// file (one request, 64 KiB reads, no progress, no checks, no cache). The client is measured against it
// in the same run, so the ratio shows what the client adds, not what Wine costs.
#include <windows.h>
#include <wininet.h>
#include <psapi.h>

#include <cstdio>
#include <vector>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: service_download_floor URL FILE\n");
    return 2;
  }
  LARGE_INTEGER freq, start, end;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&start);
  HINTERNET root = InternetOpenW(L"floor", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  // Nothing written to WinINet's cache, as the client does: the same platform work.
  HINTERNET url = root ? InternetOpenUrlW(root, argv[1], nullptr, 0,
                                          INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0)
                       : nullptr;
  HANDLE file = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (url == nullptr || file == INVALID_HANDLE_VALUE) return 1;
  std::vector<char> buf(64 * 1024);
  unsigned long long bytes = 0;
  DWORD got = 0;
  while (InternetReadFile(url, buf.data(), static_cast<DWORD>(buf.size()), &got) && got > 0) {
    DWORD written = 0;
    WriteFile(file, buf.data(), got, &written, nullptr);
    bytes += got;
  }
  CloseHandle(file);
  InternetCloseHandle(url);
  InternetCloseHandle(root);
  QueryPerformanceCounter(&end);
  PROCESS_MEMORY_COUNTERS mem{};
  mem.cb = sizeof(mem);
  GetProcessMemoryInfo(GetCurrentProcess(), &mem, sizeof(mem));
  std::printf("seconds=%.3f bytes=%llu peak_working_set_mb=%.1f\n",
              double(end.QuadPart - start.QuadPart) / double(freq.QuadPart), bytes,
              mem.PeakWorkingSetSize / 1048576.0);
  return 0;
}
