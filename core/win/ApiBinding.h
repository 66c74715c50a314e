#pragma once
// An optional system library bound by name at run time, with a reference count: the program
// links nothing newer than Windows XP statically, and takes such libraries (SetupAPI, the
// configuration manager, System Restore, ...) from the system folder only.
#include <windows.h>

#include <string>
#include <vector>

#include "core/win/Module.h"

namespace zel {

class TApiBinding {
 public:
  struct TEntry {
    const char* Name;
    FARPROC* Slot;
  };
  TApiBinding(const wchar_t* library, std::vector<TEntry> entries);
  TApiBinding(const TApiBinding&) = delete;
  TApiBinding& operator=(const TApiBinding&) = delete;

  // Adds a reference; the first one loads the library from the system folder and resolves every
  // entry. Any entry missing releases the binding again (all slots empty) and gives false; the
  // reference stays counted, so a later Load reports true over an empty binding. Callers check
  // the slot they call. On failure GetLastError() tells why (the load's or the missing entry's).
  bool Load();
  // Drops a reference; at 0 or below the library is freed and every slot emptied.
  void Unload();

  LONG RefCount() const { return FRefCount; }
  bool Bound() const { return FModule.IsLoaded(); }
  const std::wstring& Library() const { return FLibrary; }
  // Full path of the bound file; empty while unbound.
  std::wstring FileName() const { return FModule.FileName(); }

 private:
  void Release();
  std::wstring FLibrary;
  std::vector<TEntry> FEntries;
  TModule FModule;
  LONG FRefCount = 0;
};

}  // namespace zel
