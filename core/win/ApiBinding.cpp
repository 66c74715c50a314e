/*
 * Loads the system library on the first reference and fills each entry's slot from it. Release
 * empties every slot, so a caller's function pointer is null whenever the library is not held.
 */
#include "core/win/ApiBinding.h"

namespace zel {

TApiBinding::TApiBinding(const wchar_t* library, std::vector<TEntry> entries)
    : FLibrary(library), FEntries(std::move(entries)) {}

bool TApiBinding::Load() {
  if (++FRefCount > 1) return true;
  FModule = TModule::LoadFromSystemFolder(FLibrary);
  if (!FModule.IsLoaded()) return false;
  bool ok = true;
  DWORD missing = ERROR_SUCCESS;
  for (TEntry& e : FEntries) {
    *e.Slot = FModule.Entry(e.Name);
    if (!*e.Slot && ok) {
      ok = false;
      missing = GetLastError();
    }
  }
  // The error is saved before Release and restored after it, so the caller sees the first missing
  // entry's error.
  if (!ok) {
    Release();
    SetLastError(missing);
  }
  return ok;
}

void TApiBinding::Unload() {
  if (--FRefCount <= 0) Release();
}

void TApiBinding::Release() {
  FModule.Free();
  for (TEntry& e : FEntries) *e.Slot = nullptr;
}

}  // namespace zel
