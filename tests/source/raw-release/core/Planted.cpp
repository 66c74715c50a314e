// A raw CloseHandle(h) in a comment is no call, nor is "FindClose(find)" in a text.
#include <windows.h>

void Leaks(HANDLE h, HANDLE find) {
  if (h) ::CloseHandle(h);
  /* DeleteObject(bmp); spans
     lines: RegCloseKey(key); */
  const char* text = "LocalFree(p)";
  (void)text;
  FindClose (find);
  MyCloseHandle(h);
  owner.CloseHandle(h);
}
