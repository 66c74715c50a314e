#pragma once
// The rules of a driver backup that need no system call: INF directory ids to folders, the
// destination values of an INF, the device folder's name, which file names may be written, and
// which sections list a package's files. Pure C++, built natively with the sanitizers.
#include <map>
#include <string>
#include <vector>

#include "install/backup/formats/InfText.h"

namespace zel {

// The folders the directory ids stand for on this machine, gathered before a backup starts.
// Folders end with "\" unless noted.
struct TDirIdEnv {
  std::wstring WinDir;
  std::wstring SysDir;
  std::wstring SystemDrive;        // "C:" (no backslash)
  std::wstring SpoolArch;          // "w32x86", "x64", ...: the system's own printer environment
  std::wstring PrinterDriverDir;   // the spooler's answer, trimmed (no trailing backslash)
  std::wstring PrintProcessorDir;  // likewise
  std::map<long long, std::wstring> ShellFolders;  // 16406..16430: the system's folder per id
};

// The folder of an INF directory id; empty for an id with no folder here ("not found").
std::wstring DirIdToPath(long long id, const TDirIdEnv& env);

// The part of an INF value before the first ";", trimmed; the whole value, trimmed, without one.
std::wstring StripInfComment(const std::wstring& value);

// A DestinationDirs value ("12", "11,drivers", "10, system32") to a folder. A value whose id
// part is not a number resolves to defDir; an unknown id, or a bare value that is not a number,
// to empty (never to a folder relative to the current one).
std::wstring ResolveDestDir(const std::wstring& value, const std::wstring& defDir,
                            const TDirIdEnv& env);

// The device's folder name inside the backup folder: one safe component whatever the name.
std::wstring BackupFolderName(const std::wstring& devName);

// True for a plain file name that stays inside the folder it is joined to: no path separator,
// no drive or stream colon, no control character, not only dots, not empty.
bool IsPlainFileName(const std::wstring& name);

// a + "\" + b, without doubling a backslash that a already ends with.
std::wstring JoinPath(const std::wstring& a, const std::wstring& b);

// The INF platform suffix of a processor architecture ("x86", "amd64", "ia64", "arm64"); empty
// for one the INF format has no suffix for.
std::wstring InfPlatformOf(unsigned short processorArchitecture);

// The file names a package lists: "SourceDisksFiles" and then "SourceDisksFiles." + platform,
// each name once (letter case ignored), in file order.
std::vector<std::wstring> SourceDiskFileNames(const TInfText& inf, const std::wstring& platform);

// The catalog file the INF names for this platform ("CatalogFile.NT" + platform, then
// "CatalogFile.NT", then "CatalogFile" in [Version]); empty when none or not a plain name.
std::wstring InfCatalogFile(const TInfText& inf, const std::wstring& platform);

}  // namespace zel
