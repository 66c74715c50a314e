#pragma once
// A file's version resource, and the version texts of the program.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace zel {

// The product version of a fixed version block and its build flags (low word of the flags).
struct TLongVersion {
  WORD Major = 0;
  WORD Minor = 0;
  WORD Release = 0;
  WORD Build = 0;
  WORD Flags = 0;
};

// "2.5.0.412" and " Debug Build", " Prerelease Build", " Private Build", " Special Build" for
// the flags 0x01, 0x02, 0x08 and 0x20, in this order.
std::wstring LongVersionToStr(const TLongVersion& v);
// "2.5 build 412".
std::wstring LongVersionToShortStr(const TLongVersion& v);

class TVersionInfo {
 public:
  // Reads the file's version block at once; FValid tells whether it could.
  explicit TVersionInfo(const std::wstring& fileName);
  TVersionInfo(const TVersionInfo&) = delete;
  TVersionInfo& operator=(const TVersionInfo&) = delete;

  bool Valid() const { return FValid; }
  // The fixed part ("\"); nothing when the block is invalid.
  bool GetFixed(VS_FIXEDFILEINFO& info) const;
  // The product version and flags of the fixed part (all zero when invalid).
  TLongVersion ProductVersion() const;
  // "\VarFileInfo\Translation": language and code page pairs, low word the language.
  std::vector<DWORD> Translations() const;
  // A string of the first translation's table; empty when missing or invalid.
  std::wstring GetString(const std::wstring& key) const;

 private:
  std::wstring FFileName;
  bool FValid = false;
  std::vector<BYTE> FBuffer;
  DWORD FBuffLen = 0;
  DWORD FHandle = 0;
};

// The version block of the program's own file.
std::unique_ptr<TVersionInfo> GetOwnVersionInfo();

}  // namespace zel
