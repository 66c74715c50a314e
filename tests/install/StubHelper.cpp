// A stand-in for the installer helper: records how it was started in "stub_calls.log" in its
// current folder and ends with the exit code in ZEL_STUB_EXIT (decimal; 0 when unset), or with
// the one ZEL_STUB_EXIT_IF gives for its hardware id ("HWID=CODE").
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  FILE* log = _wfopen(L"stub_calls.log", L"ab");
  if (log != nullptr) {
    // Narrow text, so the test reads it as bytes.
    std::fprintf(log, "argc=%d", argc);
    for (int i = 1; i < argc; ++i) std::fprintf(log, "|%ls", argv[i]);
    wchar_t layer[64] = L"";
    GetEnvironmentVariableW(L"__COMPAT_LAYER", layer, 64);
    std::fprintf(log, "|layer=%ls\n", layer);
    fclose(log);
  }
  std::printf("stub helper ran with %d arguments\n", argc - 1);
  wchar_t code[32] = L"";
  GetEnvironmentVariableW(L"ZEL_STUB_EXIT", code, 32);
  wchar_t only[256] = L"";
  GetEnvironmentVariableW(L"ZEL_STUB_EXIT_IF", only, 256);
  wchar_t* eq = wcschr(only, L'=');
  if (argc > 1 && eq != nullptr) {
    *eq = 0;
    if (wcscmp(argv[1], only) == 0) return static_cast<int>(wcstoul(eq + 1, nullptr, 10));
  }
  return static_cast<int>(wcstoul(code, nullptr, 10));
}
