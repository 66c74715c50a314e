#pragma once
// Owner of a find handle (FindFirstFileW / FindNextFileW / FindClose), counted in the
// live-object counts. Walks one folder:
//   for (TFindFile f(folder + L"\\*"); f.Found(); f.Next()) ... f.Name() ...
#include <windows.h>

#include <cstdint>
#include <string>

namespace zel {

class TFindFile {
 public:
  explicit TFindFile(const std::wstring& pattern);
  ~TFindFile() { Close(); }
  TFindFile(const TFindFile&) = delete;
  TFindFile& operator=(const TFindFile&) = delete;

  // True while Data() holds an entry; false once the folder is done (or nothing matched, or
  // the folder could not be read).
  bool Found() const { return FHandle != INVALID_HANDLE_VALUE; }
  // The next entry; false (and the handle closed) at the end.
  bool Next();
  void Close();

  const WIN32_FIND_DATAW& Data() const { return FData; }
  std::wstring Name() const { return FData.cFileName; }
  bool IsFolder() const { return (FData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  // "." or "..", which every folder but a root lists.
  bool IsDots() const;
  uint64_t Size() const {
    return static_cast<uint64_t>(FData.nFileSizeHigh) << 32 | FData.nFileSizeLow;
  }

 private:
  WIN32_FIND_DATAW FData{};
  HANDLE FHandle = INVALID_HANDLE_VALUE;
};

}  // namespace zel
