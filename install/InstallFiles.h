#pragma once
// Files of the install engine on disk: archives read through an open handle, entries written
// below an unpack folder, digests, and deletes that never leave our folders.
#include <windows.h>

#include <string>

#include "core/win/Handle.h"
#include "install/formats/ZipReader.h"

namespace zel {

// An archive read through a handle we hold (so it cannot change between check and use).
class TFileZipSource : public TZipSource {
 public:
  explicit TFileZipSource(HANDLE file) : FFile(file) {}
  uint64_t Size() override;
  bool ReadAt(uint64_t offset, void* buffer, size_t size) override;

 private:
  HANDLE FFile;
};

// Entries written below a folder; a file that fails half-way is deleted.
class TFolderZipSink : public TZipSink {
 public:
  explicit TFolderZipSink(const std::wstring& folder) : FFolder(folder) {}
  void MakeFolder(const std::wstring& relPath) override;
  void BeginFile(const std::wstring& relPath, uint64_t size) override;
  void Write(const void* data, size_t size) override;
  void EndFile() override;
  void AbandonFile() override;

 private:
  std::wstring FFolder;
  std::wstring FPath;
  THandle FFile;
};

// Opens a file for reading, denying writers while the handle lives.
THandle OpenLocked(const std::wstring& path);
// MD5 of everything from the handle's start, as 32 upper-case hexadecimal digits.
std::wstring MD5OfHandle(HANDLE file);
// Two MD5 digests as text are the same: 32 hexadecimal digits each, letter case ignored (the
// service may send either case).
bool SameDigest(const std::wstring& a, const std::wstring& b);

// True when path lies strictly below root (both full paths; letter case ignored).
bool IsInsideFolder(const std::wstring& root, const std::wstring& path);
// Deletes path (a file, or a folder with everything in it) when it lies strictly below root.
// Reparse points (links, junctions) are removed themselves, never followed. True when nothing
// is left.
bool DeleteInside(const std::wstring& root, const std::wstring& path);

}  // namespace zel
