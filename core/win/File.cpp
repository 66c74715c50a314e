#include "core/win/File.h"

#include <algorithm>

namespace zel {

TReadWhole ReadWhole(HANDLE file, uint64_t maxBytes, std::string& bytes) {
  bytes.clear();
  // The size is only a hint for the buffer: a file may grow while it is read, and a pipe or a
  // device has none. The cap is checked on what actually arrives.
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
    if (static_cast<uint64_t>(size.QuadPart) > maxBytes) {
      SetLastError(ERROR_FILE_TOO_LARGE);
      return TReadWhole::TooLarge;
    }
    bytes.reserve(static_cast<size_t>(size.QuadPart));
  }
  char buf[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buf, sizeof(buf), &got, nullptr)) {
      const DWORD error = GetLastError();
      // The writing end of a pipe closed: that is the end of what it sent.
      if (error == ERROR_BROKEN_PIPE) return TReadWhole::Ok;
      bytes.clear();
      SetLastError(error);
      return TReadWhole::Failed;
    }
    if (got == 0) return TReadWhole::Ok;
    if (got > maxBytes - std::min<uint64_t>(bytes.size(), maxBytes)) {
      bytes.clear();
      bytes.shrink_to_fit();
      SetLastError(ERROR_FILE_TOO_LARGE);
      return TReadWhole::TooLarge;
    }
    bytes.append(buf, got);
  }
}

THandle OpenForReading(const std::wstring& path, DWORD share) {
  return THandle(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
}

TReadWhole ReadWholeFile(const std::wstring& path, uint64_t maxBytes, std::string& bytes,
                         DWORD share) {
  bytes.clear();
  THandle file = OpenForReading(path, share);
  if (!file.IsValid()) return TReadWhole::NotOpened;
  return ReadWhole(file.Get(), maxBytes, bytes);
}

}  // namespace zel
