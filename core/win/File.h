#pragma once
// Files read whole. Every reader names the largest file it accepts: what it reads is ours only
// up to a size, and a file beyond it (a planted one, a damaged one) must not fill the memory of
// the program before its parser can refuse it.
#include <windows.h>

#include <cstdint>
#include <string>

#include "core/win/Handle.h"

namespace zel {

enum class TReadWhole {
  Ok,
  NotOpened,  // the path could not be opened (GetLastError tells why)
  Failed,     // a read failed (GetLastError tells why)
  TooLarge,   // more than the reader's cap; GetLastError is ERROR_FILE_TOO_LARGE
};

// Reads from the handle's position to the end, appending nothing to `bytes` beyond maxBytes:
// on anything but Ok, `bytes` is left empty.
TReadWhole ReadWhole(HANDLE file, uint64_t maxBytes, std::string& bytes);

// Opens path for reading (others may read and write it meanwhile) and reads it whole.
TReadWhole ReadWholeFile(const std::wstring& path, uint64_t maxBytes, std::string& bytes,
                         DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE);

// An existing file opened for reading; invalid on failure, with the error in GetLastError().
THandle OpenForReading(const std::wstring& path, DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE);

}  // namespace zel
