#include "core/FileUtil.h"

#include <objbase.h>
#include <shlobj.h>
#include <winspool.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Resources.h"
#include "core/text/Convert.h"
#include "core/win/Com.h"
#include "core/win/Error.h"
#include "core/win/Handle.h"

namespace zel {
namespace {

void WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  THandle f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.IsValid()) RaiseLastOSError(L"CreateFileW");
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
    DWORD written = 0;
    if (!WriteFile(f.Get(), bytes.data() + done, piece, &written, nullptr))
      RaiseLastOSError(L"WriteFile");
    done += written;
  }
}

using TSpoolDirQuery = BOOL(WINAPI*)(LPWSTR, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD);

std::wstring SpoolDir(TSpoolDirQuery query, const wchar_t* api) {
  std::vector<BYTE> buf(2 * MAX_PATH * sizeof(wchar_t));
  DWORD needed = 0;
  if (!query(nullptr, nullptr, 1, buf.data(), static_cast<DWORD>(buf.size()), &needed)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) RaiseLastOSError(api);
    buf.resize(needed);
    if (!query(nullptr, nullptr, 1, buf.data(), static_cast<DWORD>(buf.size()), &needed))
      RaiseLastOSError(api);
  }
  // Up to, not including, the terminating zero.
  const wchar_t* p = reinterpret_cast<const wchar_t*>(buf.data());
  size_t max = buf.size() / sizeof(wchar_t);
  size_t n = 0;
  while (n < max && p[n] != 0) ++n;
  return std::wstring(p, n);
}

}  // namespace

bool ForceDirectories(const std::wstring& path) {
  std::wstring p = path;
  while (p.size() > 3 && (p.back() == L'\\' || p.back() == L'/')) p.pop_back();
  if (p.empty()) return false;
  DWORD attr = GetFileAttributesW(p.c_str());
  if (attr != INVALID_FILE_ATTRIBUTES) return (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
  size_t slash = p.find_last_of(L"\\/");
  if (slash != std::wstring::npos && slash > 0 && !ForceDirectories(p.substr(0, slash)))
    return false;
  return CreateDirectoryW(p.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

std::wstring WriteResourceToFile(const std::wstring& name, const std::wstring& ext,
                                 const std::wstring& folder, HMODULE module) {
  auto data = ReadRcData(module, name);
  if (!data) RaiseOSError(L"FindResourceW", ERROR_RESOURCE_NAME_NOT_FOUND);
  if (!ForceDirectories(folder)) RaiseLastOSError(L"CreateDirectoryW");
  std::wstring path = folder;
  if (path.empty() || path.back() != L'\\') path += L'\\';
  path += name + ext;
  if (!DeleteFileW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
    RaiseLastOSError(L"DeleteFileW");
  WriteWholeFile(path, *data);
  return path;
}

int WriteTextFile(const std::wstring& fileName, const std::wstring& text) {
  try {
    WriteWholeFile(fileName, WideToAnsi(text) + "\r\n");
    return 0;
  } catch (...) {
    return 1;
  }
}

int64_t GetFileSizeByName(const std::wstring& fileName) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(fileName.c_str(), GetFileExInfoStandard, &data)) return -1;
  return static_cast<int64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

int64_t GetFreeDiskSpaceMB(const std::wstring& path) {
  ULARGE_INTEGER available, total, free;
  if (!GetDiskFreeSpaceExW(path.c_str(), &available, &total, &free))
    RaiseLastOSError(L"GetDiskFreeSpaceExW");
  return std::llround(static_cast<double>(free.QuadPart) / 1024.0 / 1024.0);
}

std::wstring BrowseForFolder(const std::wstring& title, HWND owner) {
  // The new dialog style needs COM on this thread.
  TComApartment com;
  BROWSEINFOW bi{};
  bi.hwndOwner = owner;
  bi.lpszTitle = title.c_str();
  bi.ulFlags = BIF_NEWDIALOGSTYLE | BIF_RETURNONLYFSDIRS;
  std::wstring result;
  if (LPITEMIDLIST pidl = SHBrowseForFolderW(&bi)) {
    wchar_t path[MAX_PATH + 1] = L"";
    if (SHGetPathFromIDListW(pidl, path)) result = path;
    CoTaskMemFree(pidl);
  }
  return result;
}

std::wstring GetPrinterDriverDir() {
  return SpoolDir(GetPrinterDriverDirectoryW, L"GetPrinterDriverDirectoryW");
}

std::wstring GetPrintProcessorDir() {
  return SpoolDir(GetPrintProcessorDirectoryW, L"GetPrintProcessorDirectoryW");
}

}  // namespace zel
