#include "core/win/DllSearch.h"

#include "core/win/Module.h"

namespace zel {

namespace {
// Not in XP's headers; the value is the one documented for Windows 8.
constexpr DWORD kLoadLibrarySearchSystem32 = 0x00000800;
}  // namespace

bool RestrictDllSearchToSystemFolder() {
  using TSetDefaultDllDirectories = BOOL(WINAPI*)(DWORD);
  auto set = KernelEntry<TSetDefaultDllDirectories>("SetDefaultDllDirectories");
  return set != nullptr && set(kLoadLibrarySearchSystem32) != FALSE;
}

}  // namespace zel

namespace {

// Runs before every other constructor of the program, the runtime's own among them: GCC's stack
// protector seeds its guard from CryptoAPI in a constructor, and the system then loads its
// cryptographic provider - and that provider's own dependencies, by name - before main is
// reached. The call at the top of each main stays as the visible statement of intent.
__attribute__((constructor(101))) void RestrictDllSearchBeforeConstructors() {
  zel::RestrictDllSearchToSystemFolder();
}

}  // namespace
