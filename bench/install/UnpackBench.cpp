// One timed operation per run, so that each gets its own peak memory figure:
//   extract ARCHIVE DIR    the install engine's reader and sink
//   floor ARCHIVE DIR      the same files (names and sizes from the directory) written from a
//                          buffer: the platform's share of the work
//   md5 ARCHIVE            MD5File
//   md5floor ARCHIVE       a bare CryptoAPI loop with 1 MiB reads
#include <windows.h>
#include <psapi.h>
#include <wincrypt.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/FileUtil.h"
#include "core/win/Handle.h"
#include "install/InstallFiles.h"
#include "service/Digest.h"

using namespace zel;

namespace {

double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

size_t PeakMB() {
  PROCESS_MEMORY_COUNTERS pmc{};
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc));
  return pmc.PeakWorkingSetSize / 1048576;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  std::wstring mode = argv[1], archive = argv[2], dir = argc > 3 ? argv[3] : L"";
  double start = Now();
  uint64_t bytes = 0;
  THandle file = OpenLocked(archive);
  if (!file.IsValid()) return 3;
  if (mode == L"extract") {
    TFileZipSource source(file.Get());
    TZipReader reader;
    reader.Load(source);
    TFolderZipSink sink(dir);
    reader.ExtractAll(sink);
    bytes = reader.TotalUnpackedSize();
  } else if (mode == L"floor") {
    TFileZipSource source(file.Get());
    TZipReader reader;
    reader.Load(source);  // names and sizes only; the timing below covers the writes
    start = Now();
    std::vector<char> buf(256 * 1024, 'x');
    for (const TZipEntry& e : reader.Entries()) {
      std::wstring path = dir + L"\\" + e.Path;
      if (e.IsFolder) {
        ForceDirectories(path);
        continue;
      }
      ForceDirectories(path.substr(0, path.find_last_of(L'\\')));
      THandle out(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
      for (uint64_t left = e.Size; left > 0;) {
        DWORD n = static_cast<DWORD>(left < buf.size() ? left : buf.size());
        DWORD w = 0;
        WriteFile(out.Get(), buf.data(), n, &w, nullptr);
        left -= n;
      }
      bytes += e.Size;
    }
  } else if (mode == L"md5") {
    file.Close();
    MD5File(archive);
    bytes = static_cast<uint64_t>(GetFileSizeByName(archive));
  } else if (mode == L"md5floor") {
    HCRYPTPROV prov = 0;
    HCRYPTHASH hash = 0;
    CryptAcquireContextW(&prov, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT);
    CryptCreateHash(prov, CALG_MD5, 0, 0, &hash);
    std::vector<BYTE> buf(1 << 20);
    DWORD got = 0;
    while (ReadFile(file.Get(), buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr) && got) {
      CryptHashData(hash, buf.data(), got, 0);
      bytes += got;
    }
    BYTE digest[16];
    DWORD len = 16;
    CryptGetHashParam(hash, HP_HASHVAL, digest, &len, 0);
    CryptDestroyHash(hash);
    CryptReleaseContext(prov, 0);
  } else {
    return 2;
  }
  std::printf("seconds=%.3f bytes=%llu peak_mb=%u\n", Now() - start,
              static_cast<unsigned long long>(bytes), static_cast<unsigned>(PeakMB()));
  return 0;
}
