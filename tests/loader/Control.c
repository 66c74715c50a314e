/* The control of the plant table: a program built like ours (the same runtime, the stack
 * protector, an allow-listed import of user32) that loads nothing itself. Whatever plant it
 * leaves a marker for was loaded by Wine's own DLLs or the runtime, not by the programs. */
#include <windows.h>
#include <string.h>

int main(int argc, char** argv) {
  char buf[64];
  strncpy(buf, argc > 0 ? argv[0] : "", sizeof buf - 1);
  buf[sizeof buf - 1] = 0;
  MessageBeep(0);
  return buf[0] == 0;
}
