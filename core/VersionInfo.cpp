/*
 * Reads a file's version resource once into a buffer and answers queries on it with
 * VerQueryValueW. The fixed block gives the product version and flags, and the first translation
 * picks the string table that GetString searches. The constructor sets FValid only when both the
 * size query and the read succeed. Every query checks FValid first (GetString does so through
 * Translations) and returns an empty or zeroed result otherwise. GetOwnVersionInfo applies this to
 * the program's own module file.
 */
#include "core/VersionInfo.h"

#include <cstdio>

#include "core/win/Module.h"

namespace zel {

std::wstring LongVersionToStr(const TLongVersion& v) {
  std::wstring s = std::to_wstring(v.Major) + L"." + std::to_wstring(v.Minor) + L"." +
                   std::to_wstring(v.Release) + L"." + std::to_wstring(v.Build);
  if (v.Flags & 0x01) s += L" Debug Build";
  if (v.Flags & 0x02) s += L" Prerelease Build";
  if (v.Flags & 0x08) s += L" Private Build";
  if (v.Flags & 0x20) s += L" Special Build";
  return s;
}

std::wstring LongVersionToShortStr(const TLongVersion& v) {
  return std::to_wstring(v.Major) + L"." + std::to_wstring(v.Minor) + L" build " +
         std::to_wstring(v.Build);
}

TVersionInfo::TVersionInfo(const std::wstring& fileName) : FFileName(fileName) {
  // A zero size means there is no readable version resource, so FValid stays false and FBuffer
  // stays empty.
  FBuffLen = GetFileVersionInfoSizeW(FFileName.c_str(), &FHandle);
  if (FBuffLen == 0) return;
  FBuffer.resize(FBuffLen);
  FValid = GetFileVersionInfoW(FFileName.c_str(), FHandle, FBuffLen, FBuffer.data()) != FALSE;
}

bool TVersionInfo::GetFixed(VS_FIXEDFILEINFO& info) const {
  if (!FValid) return false;
  void* p = nullptr;
  UINT len = 0;
  // The root path "\" yields the fixed block. A result shorter than the structure is refused, so
  // the copy below never reads past it.
  if (!VerQueryValueW(FBuffer.data(), L"\\", &p, &len) || p == nullptr ||
      len < sizeof(VS_FIXEDFILEINFO))
    return false;
  info = *static_cast<const VS_FIXEDFILEINFO*>(p);
  return true;
}

TLongVersion TVersionInfo::ProductVersion() const {
  TLongVersion v;
  VS_FIXEDFILEINFO info;
  if (!GetFixed(info)) return v;
  // Each DWORD holds two WORDs with the high word first: a dwProductVersionMS of 0x00020005 gives
  // Major 2, Minor 5.
  v.Major = HIWORD(info.dwProductVersionMS);
  v.Minor = LOWORD(info.dwProductVersionMS);
  v.Release = HIWORD(info.dwProductVersionLS);
  v.Build = LOWORD(info.dwProductVersionLS);
  v.Flags = LOWORD(info.dwFileFlags);
  return v;
}

std::vector<DWORD> TVersionInfo::Translations() const {
  std::vector<DWORD> out;
  if (!FValid) return out;
  void* p = nullptr;
  UINT len = 0;
  if (!VerQueryValueW(FBuffer.data(), L"\\VarFileInfo\\Translation", &p, &len) || p == nullptr)
    return out;
  const DWORD* items = static_cast<const DWORD*>(p);
  // Here len counts bytes, and the division drops any trailing partial DWORD.
  out.assign(items, items + len / sizeof(DWORD));
  return out;
}

std::wstring TVersionInfo::GetString(const std::wstring& key) const {
  std::vector<DWORD> tr = Translations();
  if (tr.empty()) return L"";
  wchar_t lang[16];
  // The table name is the language, then the code page, each as four upper-case hex digits: a low
  // word of 0x0409 and a high word of 0x04B0 give "040904B0".
  swprintf(lang, 16, L"%04X%04X", LOWORD(tr[0]), HIWORD(tr[0]));
  std::wstring path = L"\\StringFileInfo\\" + std::wstring(lang) + L"\\" + key;
  void* p = nullptr;
  UINT len = 0;
  if (!VerQueryValueW(FBuffer.data(), path.c_str(), &p, &len) || p == nullptr || len == 0)
    return L"";
  // The value is taken as len characters and cut at the first NUL, so a count that includes the
  // terminator leaves no trailing zero.
  std::wstring s(static_cast<const wchar_t*>(p), len);
  size_t end = s.find(L'\0');
  if (end != std::wstring::npos) s.resize(end);
  return s;
}

std::unique_ptr<TVersionInfo> GetOwnVersionInfo() {
  return std::make_unique<TVersionInfo>(ModuleFileName());
}

}  // namespace zel
