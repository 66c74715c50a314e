/* The file every sample package installs as its driver: a real, tiny PE image, so that catalogs
   and their checks meet the image hash (checksum and certificate table left out) and not only
   the flat hash of other files. It does nothing when loaded. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reason;
  (void)reserved;
  return TRUE;
}

__declspec(dllexport) int ZelSampleDriverRevision(void) { return 1; }
