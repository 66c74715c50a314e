#pragma once
// Where the system keeps the rest of an installed driver package: the driver store's package
// folder (Windows Vista and later) and the catalog store.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace zel {

// The package folders below SysDir + "DriverStore\FileRepository\". Their INF files are read
// once, at the first question, and indexed by size.
class TDriverStore {
 public:
  explicit TDriverStore(const std::wstring& sysDir);

  // The package folder whose INF has exactly the bytes of the installed INF (the system copies
  // a package's INF unchanged to the INF folder under its oemNN.inf name). Empty when there is
  // no store or no such package; infName receives the INF's name inside the package.
  std::wstring FindPackage(const std::wstring& installedInf, std::wstring& infName);

 private:
  void BuildIndex();

  std::wstring FRoot;
  bool FIndexed = false;
  std::multimap<uint64_t, std::wstring> FInfBySize;  // full paths
};

// The catalog of an installed INF in the system's catalog store: the store keeps an OEM
// package's catalog under the INF's installed name (oem12.inf: oem12.cat), an inbox one under
// its own name. Empty when neither is there.
std::wstring FindCatalog(const std::wstring& sysDir, const std::wstring& installedInfName,
                         const std::wstring& catalogName);

struct TCopyCount {
  int Copied = 0;
  int Failed = 0;
};

// Copies a folder with its subfolders into dest (created), replacing files. stop is asked
// before each file; true ends the copy early and the function returns false. put, when given,
// does the writing: put(L"", folder) makes a folder, put(from, to) copies a file; true when
// done. A source entry that is a link is not followed.
using TPutFile = std::function<bool(const std::wstring& from, const std::wstring& to)>;
bool CopyFolderTree(const std::wstring& source, const std::wstring& dest, TCopyCount& count,
                    const std::function<bool()>& stop, const TPutFile& put = nullptr);

// True when the path names an existing file (not a folder).
bool FileThere(const std::wstring& path);

}  // namespace zel
