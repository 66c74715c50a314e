#include "install/backup/PackageStore.h"

#include <windows.h>

#include <string>
#include <vector>

#include "core/FileUtil.h"
#include "core/win/File.h"
#include "core/win/FindFile.h"
#include "install/backup/formats/BackupRules.h"

namespace zel {
namespace {

// The largest INF of a driver package in the store the comparison reads: the biggest ones
// (network adapters of many models) are a few megabytes.
constexpr uint64_t kMaxStoreInfBytes = 64u << 20;

bool ReadInf(const std::wstring& path, std::string& bytes) {
  return ReadWholeFile(path, kMaxStoreInfBytes, bytes) == TReadWhole::Ok;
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
  for (TFindFile dirs(FRoot + L"\\*"); dirs.Found(); dirs.Next()) {
    if (!dirs.IsFolder() || dirs.IsDots()) continue;
    std::wstring dir = FRoot + L"\\" + dirs.Name();
    for (TFindFile infs(dir + L"\\*.inf"); infs.Found(); infs.Next())
      if (!infs.IsFolder()) FInfBySize.emplace(infs.Size(), dir + L"\\" + infs.Name());
  }
}

std::wstring TDriverStore::FindPackage(const std::wstring& installedInf, std::wstring& infName) {
  infName.clear();
  if (!FIndexed) BuildIndex();
  if (FInfBySize.empty()) return L"";
  std::string mine;
  if (!ReadInf(installedInf, mine)) return L"";
  auto range = FInfBySize.equal_range(mine.size());
  for (auto it = range.first; it != range.second; ++it) {
    std::string theirs;
    if (!ReadInf(it->second, theirs) || theirs != mine) continue;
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
  for (TFindFile f(source + L"\\*"); f.Found(); f.Next()) {
    if (f.IsDots()) continue;
    std::wstring from = source + L"\\" + f.Name();
    std::wstring to = dest + L"\\" + f.Name();
    if (f.IsFolder()) {
      if (f.Data().dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
      if (!CopyFolderTree(from, to, count, stop, put)) return false;
      continue;
    }
    if (stop && stop()) return false;
    if (put ? put(from, to) : CopyFileW(from.c_str(), to.c_str(), FALSE) != FALSE)
      ++count.Copied;
    else
      ++count.Failed;
  }
  return true;
}

}  // namespace zel
