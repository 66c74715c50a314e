// Delay-imports a function Windows XP lacks: the loader would not object at start, only the first
// call would fail on XP. The XP import check must still reject it.
#include <windows.h>

extern "C" ULONGLONG WINAPI GetTickCount64(void);

int wmain() { return static_cast<int>(GetTickCount64() & 1); }
