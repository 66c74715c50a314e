#include "devices/ApiBinding.h"

namespace zel {

TApiBinding::TApiBinding(const wchar_t* library, std::vector<TEntry> entries)
    : FLibrary(library), FEntries(std::move(entries)) {}

bool TApiBinding::Load() {
  if (++FRefCount > 1) return true;
  // From the system folder only: a plain name would let a DLL planted beside the program (or in
  // the current folder) take the place of the system's.
  wchar_t dir[MAX_PATH];
  UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  FModule = LoadLibraryW((std::wstring(dir) + L"\\" + FLibrary).c_str());
  if (!FModule) return false;
  bool ok = true;
  for (TEntry& e : FEntries) {
    *e.Slot = GetProcAddress(FModule, e.Name);
    if (!*e.Slot) ok = false;
  }
  if (!ok) Release();
  return ok;
}

void TApiBinding::Unload() {
  if (--FRefCount <= 0) Release();
}

void TApiBinding::Release() {
  if (FModule) FreeLibrary(FModule);
  FModule = nullptr;
  for (TEntry& e : FEntries) *e.Slot = nullptr;
}

}  // namespace zel
