#include "install/backup/PackageStore.h"

#include <windows.h>

#include <string>
#include <vector>

#include "core/FileUtil.h"
#include "install/backup/formats/BackupRules.h"

namespace zel {
namespace {

class TFind {
 public:
  explicit TFind(const std::wstring& pattern)
      : FHandle(FindFirstFileW(pattern.c_str(), &FData)) {}
  ~TFind() {
    if (FHandle != INVALID_HANDLE_VALUE) FindClose(FHandle);
  }
  TFind(const TFind&) = delete;
  TFind& operator=(const TFind&) = delete;
  bool Valid() const { return FHandle != INVALID_HANDLE_VALUE; }
  bool Next() { return FindNextFileW(FHandle, &FData) != FALSE; }
  const WIN32_FIND_DATAW& Data() const { return FData; }
  bool IsDir() const { return (FData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  bool IsDots() const {
    return wcscmp(FData.cFileName, L".") == 0 || wcscmp(FData.cFileName, L"..") == 0;
  }
  uint64_t Size() const { return static_cast<uint64_t>(FData.nFileSizeHigh) << 32 | FData.nFileSizeLow; }

 private:
  WIN32_FIND_DATAW FData{};
  HANDLE FHandle;
};

bool ReadWhole(const std::wstring& path, std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bytes.clear();
  char buf[65536];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(h, buf, sizeof buf, &got, nullptr) != FALSE) && got > 0) bytes.append(buf, got);
  CloseHandle(h);
  return ok;
}

std::wstring FolderOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? L"" : path.substr(0, slash);
}

}  // namespace

bool FileThere(const std::wstring& path) {
  DWORD attr = GetFileAttributesW(path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

TDriverStore::TDriverStore(const std::wstring& sysDir)
    : FRoot(JoinPath(sysDir, L"DriverStore\\FileRepository")) {}

void TDriverStore::BuildIndex() {
  FIndexed = true;
  TFind dirs(FRoot + L"\\*");
  if (!dirs.Valid()) return;
  do {
    if (!dirs.IsDir() || dirs.IsDots()) continue;
    std::wstring dir = FRoot + L"\\" + dirs.Data().cFileName;
    TFind infs(dir + L"\\*.inf");
    if (!infs.Valid()) continue;
    do {
      if (!infs.IsDir()) FInfBySize.emplace(infs.Size(), dir + L"\\" + infs.Data().cFileName);
    } while (infs.Next());
  } while (dirs.Next());
}

std::wstring TDriverStore::FindPackage(const std::wstring& installedInf, std::wstring& infName) {
  infName.clear();
  if (!FIndexed) BuildIndex();
  if (FInfBySize.empty()) return L"";
  std::string mine;
  if (!ReadWhole(installedInf, mine)) return L"";
  auto range = FInfBySize.equal_range(mine.size());
  for (auto it = range.first; it != range.second; ++it) {
    std::string theirs;
    if (!ReadWhole(it->second, theirs) || theirs != mine) continue;
    infName = it->second.substr(it->second.find_last_of(L'\\') + 1);
    return FolderOf(it->second);
  }
  return L"";
}

std::wstring FindCatalog(const std::wstring& sysDir, const std::wstring& installedInfName,
                         const std::wstring& catalogName) {
  const std::wstring store =
      JoinPath(sysDir, L"CatRoot\\{F750E6C3-38EE-11D1-85E5-00C04FC295EE}\\");
  std::wstring base = installedInfName.substr(0, installedInfName.find_last_of(L'.'));
  if (!base.empty() && FileThere(store + base + L".cat")) return store + base + L".cat";
  if (!catalogName.empty() && FileThere(store + catalogName)) return store + catalogName;
  return L"";
}

bool CopyFolderTree(const std::wstring& source, const std::wstring& dest, TCopyCount& count,
                    const std::function<bool()>& stop, const TPutFile& put) {
  if (!(put ? put(L"", dest) : ForceDirectories(dest))) {
    ++count.Failed;
    return true;
  }
  TFind f(source + L"\\*");
  if (!f.Valid()) return true;
  do {
    if (f.IsDots()) continue;
    std::wstring from = source + L"\\" + f.Data().cFileName;
    std::wstring to = dest + L"\\" + f.Data().cFileName;
    if (f.IsDir()) {
      if (f.Data().dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
      if (!CopyFolderTree(from, to, count, stop, put)) return false;
      continue;
    }
    if (stop && stop()) return false;
    if (put ? put(from, to) : CopyFileW(from.c_str(), to.c_str(), FALSE) != FALSE)
      ++count.Copied;
    else
      ++count.Failed;
  } while (f.Next());
  return true;
}

}  // namespace zel
