#pragma once
// File work of a run with administrator rights in folders someone else may also write: every
// check is made on the handle after it is opened (what it is, how many names it has, where it
// really is), never only on the name before, and nothing follows a link (a symbolic link, a
// junction or any other reparse point) to somewhere else.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "core/win/Handle.h"

namespace zel {

// What an opened handle is.
struct THandleFacts {
  DWORD Attributes = 0;
  DWORD Links = 0;
  DWORD Volume = 0;
  uint64_t FileId = 0;
  std::wstring FinalPath;  // without "\\?\"; empty where the system cannot tell (XP)
};

// Where the file system cannot show a condition (Wine reports no reparse point on a handle),
// a test may adjust what was read for a path before any check sees it. Empty: the system's own.
using THandleFactsProbe = std::function<void(const std::wstring& path, THandleFacts& facts)>;
void SetHandleFactsProbe(THandleFactsProbe probe);

bool ReadHandleFacts(HANDLE handle, const std::wstring& path, THandleFacts& facts);
// The handle's path as the file system resolves it, without "\\?\" ("UNC\" becomes "\\");
// empty before Vista or on failure.
std::wstring FinalPathOfHandle(HANDLE handle);

enum class TCheckedKind { File, Folder };

// Opens path, which must lie below root, without following a reparse point at its end, and
// keeps the handle only when it is the expected kind, no reparse point, a file with one name
// only, and its final path is root's final path followed by the rest of path (so no link on
// the way led elsewhere). Before Vista, which cannot tell a handle's path, the handle must be on
// root's volume and every folder between root and it a real folder. Invalid handle and why
// otherwise.
THandle OpenChecked(const std::wstring& root, const std::wstring& path, DWORD access,
                    DWORD share, TCheckedKind kind, std::wstring* why = nullptr);
// A new, empty file at path below root in place of whatever was there (removed without
// following it), checked as OpenChecked checks.
THandle CreateChecked(const std::wstring& root, const std::wstring& path, DWORD access,
                      DWORD share, std::wstring* why = nullptr);
// Every folder from root down to path (below root), made where missing, each one checked.
bool ForceFoldersChecked(const std::wstring& root, const std::wstring& path,
                         std::wstring* why = nullptr);

// Deletes path; a real folder with everything in it. A reparse point is removed as itself (or
// left where the system will not remove it), never followed. True when nothing is left.
bool DeleteNoFollow(const std::wstring& path);

// The name has the reparse attribute, or the handle's facts say it is one (Wine shows a
// symbolic link to a folder only on the name).
bool IsReparse(const std::wstring& path, const THandleFacts& facts);

}  // namespace zel
