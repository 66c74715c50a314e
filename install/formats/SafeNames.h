#pragma once
// File names and relative paths made from what the driver service and the archives send.
// Nothing that comes from outside may choose a path outside our folders: every name here is
// either made safe or refused. Pure C++.
#include <string>
#include <vector>

namespace zel {

// The characters after the last "/" of an address (the whole address when it has none).
std::wstring ArchiveNameFromUrl(const std::wstring& url);

// A plain file name that Windows stores as it is: no separators or characters Windows refuses
// (each becomes "_"), no "." or ".." (nor a name Windows would shorten by trailing dots or
// blanks), no reserved device name (CON, NUL, COM1, ... also with an extension), no ".part"
// ending (that is our partial-download name), at most 120 characters, never empty.
std::wstring SafeLocalName(const std::wstring& name);

// The unpack folder name of an archive: its name up to the last "." (the whole name when there
// is no "." or nothing before it).
std::wstring UnpackDirName(const std::wstring& fileName);

// name itself when no text of used equals it (letter case ignored), else "name~2.ext",
// "name~3.ext", ... the first that is free. Two addresses never share a file that way.
std::wstring UniqueName(const std::wstring& name, const std::vector<std::wstring>& used);

// A path inside some folder, as an archive entry or the service names it: "/" and "\" both
// separate, "." parts are dropped. False (out untouched) for a path that is absolute, carries
// a drive or a stream (":"), climbs with "..", holds a part Windows would rename (trailing dot
// or blank), a control character or one of <>"|?*, a reserved device name, or is empty.
// On success out holds the parts joined by "\".
bool NormalizeRelativePath(const std::wstring& path, std::wstring& out);

// Equal texts, letter case ignored as the file system ignores it: each UTF-16 code unit through
// its simple upper-case mapping.
bool SameNameNoCase(const std::wstring& a, const std::wstring& b);

}  // namespace zel
