// Imports what no shipped program may: VERSION statically (searched beside the program first),
// COMCTL32 without the common-controls assembly in a manifest, and newdev through a
// delay-import library that our system-folder hook does not serve. The allow-list check must
// name all three.
#include <windows.h>

#include <commctrl.h>

extern "C" BOOL WINAPI UpdateDriverForPlugAndPlayDevicesW(HWND, LPCWSTR, LPCWSTR, DWORD, PBOOL);

int wmain(int argc, wchar_t**) {
  if (argc > 5) InitCommonControls();
  if (argc > 6) UpdateDriverForPlugAndPlayDevicesW(nullptr, L"", L"", 0, nullptr);
  DWORD handle = 0;
  return static_cast<int>(GetFileVersionInfoSizeW(L"kernel32.dll", &handle) & 1);
}
