/* A stand-in for newdev.dll that someone without rights could put beside a program: when a
   process loads it, it appends that process's file name to the file named by ZEL_PLANT_MARKER.
   It also answers the install call with success, so a helper that loaded it still ends well and
   only the marker tells. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t marker[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(L"ZEL_PLANT_MARKER", marker, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return TRUE;
  HANDLE f = CreateFileW(marker, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (f == INVALID_HANDLE_VALUE) return TRUE;
  char exe[MAX_PATH + 2];
  DWORD len = GetModuleFileNameA(NULL, exe, MAX_PATH);
  exe[len++] = '\r';
  exe[len++] = '\n';
  DWORD written = 0;
  WriteFile(f, exe, len, &written, NULL);
  CloseHandle(f);
  return TRUE;
}

__declspec(dllexport) BOOL WINAPI UpdateDriverForPlugAndPlayDevicesW(HWND parent,
                                                                     LPCWSTR hardwareId,
                                                                     LPCWSTR infPath, DWORD flags,
                                                                     PBOOL reboot) {
  (void)parent;
  (void)hardwareId;
  (void)infPath;
  (void)flags;
  if (reboot) *reboot = FALSE;
  return TRUE;
}
