#include "service/DevListFile.h"

#include <windows.h>

#include "core/win/Error.h"
#include "core/win/Handle.h"

namespace zel {

void SaveDevListFile(const std::vector<TDevListRecord>& records, const std::wstring& fileName) {
  const std::string bytes = WriteDevListXml(records);
  THandle f(CreateFileW(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.IsValid()) RaiseLastOSError(L"CreateFileW");
  DWORD written = 0;
  if (!WriteFile(f.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size())
    RaiseLastOSError(L"WriteFile");
}

std::vector<TDevListRecord> LoadDevListFile(const std::wstring& fileName) {
  THandle f(CreateFileW(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.IsValid()) RaiseLastOSError(L"CreateFileW");
  std::string bytes;
  char buf[65536];
  DWORD got = 0;
  for (;;) {
    if (!ReadFile(f.Get(), buf, sizeof(buf), &got, nullptr)) RaiseLastOSError(L"ReadFile");
    if (got == 0) break;
    bytes.append(buf, got);
  }
  return ReadDevListXml(bytes);
}

}  // namespace zel
