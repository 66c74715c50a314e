/* A DLL planted beside a program under a system DLL's name. Loaded, it leaves a marker file
 * beside itself (<its own path>.loaded) that says how it came in:
 *   import   - the program's own import table names it (bound before the program's first
 *              instruction);
 *   startup  - a static import at process start that is not the program's: a system DLL's own
 *              dependency (Wine's builtin user32 imports version, for one);
 *   runtime  - a load during the run (LoadLibrary or a delay load, by the program or by a
 *              system DLL working for it).
 * Every export the planted name must offer (so that a static import never stops the program
 * before the marker is written) ends the process with exit code 86 if called.
 * Built by plant-table.sh, one copy per name and bitness. */
#include <windows.h>

static BOOL ProgramImports(const char* dll) {
  const BYTE* base = (const BYTE*)GetModuleHandleW(NULL);
  const IMAGE_NT_HEADERS* nt =
      (const IMAGE_NT_HEADERS*)(base + ((const IMAGE_DOS_HEADER*)base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY* dir = &nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  const IMAGE_IMPORT_DESCRIPTOR* d;
  if (dir->VirtualAddress == 0) return FALSE;
  for (d = (const IMAGE_IMPORT_DESCRIPTOR*)(base + dir->VirtualAddress); d->Name != 0; ++d)
    if (lstrcmpiA((const char*)(base + d->Name), dll) == 0) return TRUE;
  return FALSE;
}

BOOL WINAPI PlantMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    wchar_t path[MAX_PATH + 16];
    char name[MAX_PATH];
    const char* kind = reserved ? "startup" : "runtime";
    DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
    DWORD an = GetModuleFileNameA(self, name, MAX_PATH);
    const char* slash = name;
    DWORD i;
    for (i = 0; i < an; ++i)
      if (name[i] == '\\' || name[i] == '/') slash = name + i + 1;
    if (reserved && an > 0 && ProgramImports(slash)) kind = "import";
    if (n > 0 && n < MAX_PATH) {
      HANDLE f;
      DWORD written;
      lstrcpyW(path + n, L".loaded");
      f = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
      if (f != INVALID_HANDLE_VALUE) {
        WriteFile(f, kind, lstrlenA(kind), &written, NULL);
        CloseHandle(f);
      }
    }
  }
  return TRUE;
}

void PlantStub(void) { ExitProcess(86); }
