/* A harmless stand-in for a partner tool's installer, served by the reference service: it
   records itself as installed (the uninstall entry of its identifier, for the current user)
   and ends. Nothing else is written or run. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  HKEY key;
  const wchar_t* name = ZEL_TOOL_NAME;
  (void)instance;
  (void)previous;
  (void)commandLine;
  (void)show;
  if (RegCreateKeyExW(HKEY_CURRENT_USER,
                      L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" ZEL_TOOL_GUID, 0, NULL, 0,
                      KEY_SET_VALUE, NULL, &key, NULL) != ERROR_SUCCESS)
    return 1;
  RegSetValueExW(key, L"DisplayName", 0, REG_SZ, (const BYTE*)name,
                 (DWORD)((lstrlenW(name) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return 0;
}
