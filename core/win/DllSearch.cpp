#include "core/win/DllSearch.h"

namespace zel {

namespace {
// Not in XP's headers; the value is the one documented for Windows 8.
constexpr DWORD kLoadLibrarySearchSystem32 = 0x00000800;
}  // namespace

bool RestrictDllSearchToSystemFolder() {
  using TSetDefaultDllDirectories = BOOL(WINAPI*)(DWORD);
  // kernel32 is always loaded (and a known DLL): asking for its handle loads nothing.
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return false;
  auto set = reinterpret_cast<TSetDefaultDllDirectories>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
  return set != nullptr && set(kLoadLibrarySearchSystem32) != FALSE;
}

}  // namespace zel
