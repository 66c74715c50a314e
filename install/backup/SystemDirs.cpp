#include "install/backup/SystemDirs.h"

#include <windows.h>
// needs the Windows types declared first
#include <shlobj.h>
#include <winspool.h>

#include <vector>

#include "install/backup/FsRedirection.h"

namespace zel {
namespace {

using TSpoolDirQuery = BOOL(WINAPI*)(LPWSTR, LPWSTR, DWORD, LPBYTE, DWORD, LPDWORD);

std::wstring SpoolDir(TSpoolDirQuery query, const wchar_t* environment) {
  std::vector<BYTE> buf(2 * MAX_PATH * sizeof(wchar_t));
  DWORD needed = 0;
  LPWSTR env = const_cast<LPWSTR>(environment);
  if (!query(nullptr, env, 1, buf.data(), static_cast<DWORD>(buf.size()), &needed)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return L"";
    buf.resize(needed);
    if (!query(nullptr, env, 1, buf.data(), static_cast<DWORD>(buf.size()), &needed)) return L"";
  }
  const wchar_t* p = reinterpret_cast<const wchar_t*>(buf.data());
  size_t max = buf.size() / sizeof(wchar_t);
  size_t n = 0;
  while (n < max && p[n] != 0) ++n;
  return TrimBlanks(std::wstring(p, n));
}

struct TArchNames {
  unsigned short Arch;
  const wchar_t* SpoolArch;    // folder below spool\drivers
  const wchar_t* PrinterEnv;   // the spooler's name of the environment
};

const TArchNames kArchNames[] = {
    {PROCESSOR_ARCHITECTURE_INTEL, L"w32x86", L"Windows NT x86"},
    {PROCESSOR_ARCHITECTURE_AMD64, L"x64", L"Windows x64"},
    {PROCESSOR_ARCHITECTURE_IA64, L"ia64", L"Windows IA64"},
    {12 /* ARM64 */, L"arm64", L"Windows ARM64"},
};

std::wstring WithBackslash(const std::wstring& s) {
  return s.empty() || s.back() == L'\\' ? s : s + L"\\";
}

}  // namespace

std::wstring GetEnvValue(const std::wstring& name) {
  DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
  if (size == 0) return L"";
  std::wstring value(size, L'\0');
  DWORD got = GetEnvironmentVariableW(name.c_str(), &value[0], size);
  value.resize(got < size ? got : 0);
  return value;
}

TDirIdEnv GatherDirIdEnv(const TSysVars& vars) {
  TDirIdEnv env;
  env.WinDir = WithBackslash(vars.WinDir);
  env.SysDir = WithBackslash(vars.SysDir);
  env.SystemDrive = GetEnvValue(L"SystemDrive");
  if (env.SystemDrive.empty() && env.WinDir.size() >= 2 && env.WinDir[1] == L':')
    env.SystemDrive = env.WinDir.substr(0, 2);

  unsigned short arch = NativeArchitecture();
  const TArchNames* names = &kArchNames[0];
  for (const TArchNames& n : kArchNames)
    if (n.Arch == arch) names = &n;
  env.SpoolArch = names->SpoolArch;
  // The default environment is this process's (x86), not the system's.
  const wchar_t* printerEnv = IsWow64() ? names->PrinterEnv : nullptr;
  env.PrinterDriverDir = SpoolDir(GetPrinterDriverDirectoryW, printerEnv);
  env.PrintProcessorDir = SpoolDir(GetPrintProcessorDirectoryW, printerEnv);

  // Directory ids 16384 + n name the shell's folder n.
  static const int kShellIds[] = {16406, 16407, 16408, 16409, 16415, 16419, 16422,
                                  16425, 16426, 16427, 16428, 16429, 16430};
  for (int id : kShellIds) {
    wchar_t path[MAX_PATH] = L"";
    if (SUCCEEDED(SHGetFolderPathW(nullptr, id - 16384, nullptr, SHGFP_TYPE_CURRENT, path)) &&
        path[0] != 0)
      env.ShellFolders[id] = WithBackslash(path);
  }
  // A 32-bit process is told the x86 program folders; the ids mean the system's own ones.
  if (IsWow64()) {
    std::wstring programs = GetEnvValue(L"ProgramW6432");
    std::wstring common = GetEnvValue(L"CommonProgramW6432");
    if (!programs.empty()) env.ShellFolders[16422] = WithBackslash(programs);
    if (!common.empty()) env.ShellFolders[16427] = WithBackslash(common);
  }
  return env;
}

}  // namespace zel
