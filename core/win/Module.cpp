#include "core/win/Module.h"

#include <utility>
#include <vector>

#include "core/win/LiveCount.h"

namespace zel {

TModule::TModule(HMODULE module) : FModule(module) {
  if (FModule) LiveAdd(TLiveKind::Module);
}

TModule::TModule(TModule&& other) noexcept : FModule(std::exchange(other.FModule, nullptr)) {}

TModule& TModule::operator=(TModule&& other) noexcept {
  if (this != &other) {
    Free();
    FModule = std::exchange(other.FModule, nullptr);
  }
  return *this;
}

TModule TModule::LoadFromSystemFolder(const std::wstring& name) {
  const std::wstring dir = SystemFolder();
  if (dir.empty()) return TModule();
  // The library's own dependencies are then looked for in the system folder too, not beside
  // the program (XP, and Vista/7 without the loader update, know no other way to say so).
  return TModule(LoadLibraryExW((dir + L"\\" + name).c_str(), nullptr,
                                LOAD_WITH_ALTERED_SEARCH_PATH));
}

FARPROC TModule::Entry(const char* name) const {
  return FModule ? GetProcAddress(FModule, name) : nullptr;
}

std::wstring TModule::FileName() const { return FModule ? ModuleFileName(FModule) : L""; }

void TModule::Free() {
  if (FModule) {
    FreeLibrary(FModule);
    LiveRelease(TLiveKind::Module);
  }
  FModule = nullptr;
}

HMODULE TModule::Detach() {
  if (FModule) LiveRelease(TLiveKind::Module);
  return std::exchange(FModule, nullptr);
}

std::wstring SystemFolder() {
  wchar_t dir[MAX_PATH];
  UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return L"";
  return std::wstring(dir, n);
}

std::wstring ModuleFileName(HMODULE module) {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(module, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return L"";
    // XP neither terminates nor reports a cut name: a full buffer may mean a longer name.
    if (n < buf.size() - 1) return std::wstring(buf.data(), n);
    if (buf.size() >= 32768) return std::wstring(buf.data(), n);
    buf.resize(buf.size() * 2);
  }
}

bool IsInSystemFolder(const std::wstring& fileName) {
  const std::wstring dir = SystemFolder();
  size_t slash = fileName.find_last_of(L"\\/");
  if (dir.empty() || slash == std::wstring::npos) return false;
  const std::wstring folder = fileName.substr(0, slash);
  return CompareStringW(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, folder.c_str(),
                        static_cast<int>(folder.size()), dir.c_str(),
                        static_cast<int>(dir.size())) == CSTR_EQUAL;
}

}  // namespace zel
