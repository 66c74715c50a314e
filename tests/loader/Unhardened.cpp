// Built without the stack protector, ASLR and DEP: the hardening check must name each.
#include <windows.h>

#include <cstring>

int wmain(int argc, wchar_t** argv) {
  char buf[64];
  std::strncpy(buf, argc > 1 ? "x" : "y", sizeof buf);
  return buf[0] + static_cast<int>(wcslen(argv[0]) & 1);
}
