#pragma once
// Whether the system's own catalog database vouches for a file: how a driver that is part of
// Windows (its package carries no catalog) is known to be signed.
#include <windows.h>

namespace zel {

enum class TSystemCatalogAnswer { Holds, NotHeld, Unavailable };

// The file's hash through the catalog administrator (wintrust, bound from the system folder by
// name), looked up in the database. Unavailable when wintrust lacks the functions or cannot
// open the database or hash the file; Wine's lookup is a stub that never finds a catalog.
TSystemCatalogAnswer SystemCatalogHolds(HANDLE file);

}  // namespace zel
