/*
 * Asks Windows' catalog database whether it holds the hash of an open file, using wintrust.dll
 * functions looked up at run time from the system folder. SystemCatalogHolds acquires a catalog
 * administrator context, has it hash the file from the handle in two calls (size, then bytes), and
 * looks the hash up. Any missing function or failed step before the lookup answers Unavailable,
 * and a lookup that finds no catalog answers NotHeld. TCatAdmin releases the context on each
 * return.
 */
#include "install/verify/SystemCatalog.h"

#include <vector>

#include "core/win/Module.h"

namespace zel {
namespace {

using TAcquire = BOOL(WINAPI*)(HANDLE*, const GUID*, DWORD);
using TRelease = BOOL(WINAPI*)(HANDLE, DWORD);
using TCalcHash = BOOL(WINAPI*)(HANDLE, DWORD*, BYTE*, DWORD);
using TEnum = HANDLE(WINAPI*)(HANDLE, BYTE*, DWORD, DWORD, HANDLE*);
using TReleaseCat = BOOL(WINAPI*)(HANDLE, HANDLE, DWORD);

// The catalog administrator's context, released on every path.
struct TCatAdmin {
  HANDLE Handle = nullptr;
  TRelease Release = nullptr;
  TCatAdmin() = default;
  TCatAdmin(const TCatAdmin&) = delete;
  TCatAdmin& operator=(const TCatAdmin&) = delete;
  // Release runs only when acquire set a handle, so a return before acquiring releases nothing.
  ~TCatAdmin() {
    if (Handle && Release) Release(Handle, 0);
  }
};

template <typename F>
F EntryOf(const TModule& m, const char* name) {
  // The caller treats a null result as the function being absent.
  return reinterpret_cast<F>(reinterpret_cast<void*>(m.Entry(name)));
}

}  // namespace

TSystemCatalogAnswer SystemCatalogHolds(HANDLE file) {
  TModule wintrust = TModule::LoadFromSystemFolder(L"wintrust.dll");
  auto acquire = EntryOf<TAcquire>(wintrust, "CryptCATAdminAcquireContext");
  auto release = EntryOf<TRelease>(wintrust, "CryptCATAdminReleaseContext");
  auto calc = EntryOf<TCalcHash>(wintrust, "CryptCATAdminCalcHashFromFileHandle");
  auto enumCat = EntryOf<TEnum>(wintrust, "CryptCATAdminEnumCatalogFromHash");
  auto releaseCat =
      EntryOf<TReleaseCat>(wintrust, "CryptCATAdminReleaseCatalogContext");
  if (!acquire || !release || !calc || !enumCat || !releaseCat)
    return TSystemCatalogAnswer::Unavailable;
  TCatAdmin admin;
  admin.Release = release;
  if (!acquire(&admin.Handle, nullptr, 0)) return TSystemCatalogAnswer::Unavailable;
  DWORD size = 0;
  // This first call only reports the needed size; its result is not checked.
  calc(file, &size, nullptr, 0);
  // A size of 0 or above 64 bytes is refused rather than allocated.
  if (size == 0 || size > 64) return TSystemCatalogAnswer::Unavailable;
  std::vector<BYTE> hash(size);
  if (!calc(file, &size, hash.data(), 0)) return TSystemCatalogAnswer::Unavailable;
  // No previous catalog context is passed, so this asks for the first catalog holding the hash.
  HANDLE cat = enumCat(admin.Handle, hash.data(), size, 0, nullptr);
  if (cat == nullptr) return TSystemCatalogAnswer::NotHeld;
  // Only whether a catalog exists matters, so its context is released at once; the admin context
  // is released by TCatAdmin.
  releaseCat(admin.Handle, cat, 0);
  return TSystemCatalogAnswer::Holds;
}

}  // namespace zel
