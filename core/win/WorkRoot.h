#pragma once
// The work folder of runs with administrator rights: the common application data folder +
// "Zelmarine\work\", with "BinUtils\" (the helpers, run from there), "drivers\" (archives and
// ".part" files, kept between runs so a download resumes) and "drivers\unzip\" (unpack folders).
//
// A standard user may create folders in the common application data folder, so a folder found
// there is used only when it is a real folder (no link), owned by Administrators or SYSTEM, with
// a protected access list that lets nobody else write; otherwise it is taken over, removed
// without following links and made anew. The user's own temporary folder keeps only what the
// user reads (the install report).
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "core/win/Handle.h"

namespace zel {

// Common application data + "\Zelmarine\work\"; empty when the system names no such folder.
std::wstring WorkRootPath();

// What a folder's security descriptor says, read through its handle.
struct TFolderSecurity {
  bool OwnerTrusted = false;    // Administrators or SYSTEM
  bool ListProtected = false;   // inherits nothing from above
  bool OnlyAdminsWrite = false; // no entry lets anyone but SYSTEM and Administrators change it
  bool Trusted() const { return OwnerTrusted && ListProtected && OnlyAdminsWrite; }
};
bool ReadFolderSecurity(HANDLE folder, TFolderSecurity& security);
// Where the system keeps neither owner nor list (Wine), tests say what a folder's security is.
using TFolderSecurityProbe =
    std::function<bool(HANDLE folder, const std::wstring& path, TFolderSecurity& security)>;

struct TWorkRootResult {
  bool Ok = false;
  bool Recreated = false;             // the folder was made anew (or for the first time)
  std::wstring Why;                   // why it cannot be used
  std::vector<std::wstring> Removed;  // what the sweep deleted
};

// Readies root (ending with "\") and its parent folder as above, then deletes what this program
// does not keep there: at the top anything but "BinUtils", "drivers" and "instreport.txt";
// everything in "BinUtils" (the helpers are written anew every run) and in "drivers\unzip"
// (every archive is unpacked anew); in "drivers" every folder but "unzip" and every link or
// file with more than one name. The archives left there are checked against the fresh offers'
// digests before use, and those no offer names are removed by the install run.
TWorkRootResult PrepareWorkRoot(const std::wstring& root, const TFolderSecurityProbe& probe = {});

// One run at a time works in a root (the window's and zelcli's runs would sweep each other's
// files): a named mutex per root. Waits up to timeoutMs; Held() false when the wait ran out.
class TWorkRootLock {
 public:
  explicit TWorkRootLock(const std::wstring& root, DWORD timeoutMs = 10 * 60 * 1000);
  ~TWorkRootLock();
  TWorkRootLock(const TWorkRootLock&) = delete;
  TWorkRootLock& operator=(const TWorkRootLock&) = delete;
  bool Held() const { return FHeld; }

 private:
  THandle FMutex;
  bool FHeld = false;
};

}  // namespace zel
