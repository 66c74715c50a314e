#include "core/win/FindFile.h"

#include <cwchar>

#include "core/win/LiveCount.h"

namespace zel {

TFindFile::TFindFile(const std::wstring& pattern)
    : FHandle(FindFirstFileW(pattern.c_str(), &FData)) {
  if (Found()) LiveAdd(TLiveKind::FindHandle);
}

bool TFindFile::Next() {
  if (!Found()) return false;
  if (FindNextFileW(FHandle, &FData)) return true;
  Close();
  return false;
}

void TFindFile::Close() {
  if (!Found()) return;
  FindClose(FHandle);
  LiveRelease(TLiveKind::FindHandle);
  FHandle = INVALID_HANDLE_VALUE;
}

bool TFindFile::IsDots() const {
  return std::wcscmp(FData.cFileName, L".") == 0 || std::wcscmp(FData.cFileName, L"..") == 0;
}

}  // namespace zel
