#include "install/InstallFiles.h"

#include "core/FileUtil.h"
#include "core/win/Crypt.h"
#include "core/win/Error.h"
#include "core/win/SafeFile.h"
#include "install/formats/SafeNames.h"

namespace zel {

uint64_t TFileZipSource::Size() {
  LARGE_INTEGER size{};
  return GetFileSizeEx(FFile, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
}

bool TFileZipSource::ReadAt(uint64_t offset, void* buffer, size_t size) {
  LARGE_INTEGER pos;
  pos.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(FFile, pos, nullptr, FILE_BEGIN)) return false;
  char* p = static_cast<char*>(buffer);
  while (size > 0) {
    DWORD got = 0;
    DWORD want = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    if (!ReadFile(FFile, p, want, &got, nullptr) || got == 0) return false;
    p += got;
    size -= got;
  }
  return true;
}

void TFolderZipSink::MakeFolder(const std::wstring& relPath) {
  if (!ForceDirectories(FFolder + L"\\" + relPath)) RaiseLastOSError(L"CreateDirectoryW");
}

void TFolderZipSink::BeginFile(const std::wstring& relPath, uint64_t) {
  FPath = FFolder + L"\\" + relPath;
  size_t slash = FPath.find_last_of(L'\\');
  if (!ForceDirectories(FPath.substr(0, slash))) RaiseLastOSError(L"CreateDirectoryW");
  // A new file only: a link at the name is removed, never written through.
  DeleteNoFollow(FPath);
  FFile.Attach(CreateFileW(FPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!FFile.IsValid()) RaiseLastOSError(L"CreateFileW");
}

void TFolderZipSink::Write(const void* data, size_t size) {
  DWORD written = 0;
  if (!WriteFile(FFile.Get(), data, static_cast<DWORD>(size), &written, nullptr) ||
      written != size)
    RaiseLastOSError(L"WriteFile");
}

void TFolderZipSink::EndFile() { FFile.Close(); }

void TFolderZipSink::AbandonFile() {
  FFile.Close();
  DeleteFileW(FPath.c_str());
}

THandle OpenLocked(const std::wstring& path) {
  return THandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

std::wstring MD5OfHandle(HANDLE file) {
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(file, zero, nullptr, FILE_BEGIN)) RaiseLastOSError(L"SetFilePointerEx");
  TCryptProv prov = TCryptProv::VerifyContext();
  TCryptHash hash(prov, CALG_MD5);
  std::string piece(256 * 1024, '\0');
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, &piece[0], static_cast<DWORD>(piece.size()), &got, nullptr))
      RaiseLastOSError(L"ReadFile");
    if (got == 0) break;
    hash.HashData(piece.data(), got);
  }
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring out;
  for (unsigned char b : hash.Value()) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

bool SameDigest(const std::wstring& a, const std::wstring& b) {
  if (a.size() != 32 || b.size() != 32) return false;
  auto digit = [](wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < 32; ++i) {
    int x = digit(a[i]);
    if (x < 0 || x != digit(b[i])) return false;
  }
  return true;
}

bool IsInsideFolder(const std::wstring& root, const std::wstring& path) {
  std::wstring r = root;
  while (!r.empty() && r.back() == L'\\') r.pop_back();
  if (r.empty() || path.size() <= r.size() + 1 || path[r.size()] != L'\\') return false;
  if (!SameNameNoCase(path.substr(0, r.size()), r)) return false;
  // No part of the rest may climb back out.
  std::wstring rest = path.substr(r.size() + 1), norm;
  return NormalizeRelativePath(rest, norm);
}

bool DeleteInside(const std::wstring& root, const std::wstring& path) {
  std::wstring p = path;
  while (!p.empty() && p.back() == L'\\') p.pop_back();
  if (!IsInsideFolder(root, p)) return false;
  return DeleteNoFollow(p);
}

}  // namespace zel
