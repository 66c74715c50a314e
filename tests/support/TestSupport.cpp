/*
 * Implements the Windows-side test helpers: mapping Linux paths onto the Wine drive, running a
 * child process through RunCaptured, making and removing scratch folders, and reading and writing
 * whole files. Failing to start a process or open a file raises through the core error helpers.
 * DeleteTree removes what it can and reports nothing.
 */
#include "tests/support/TestSupport.h"

#include <stdexcept>
#include <vector>

#include "core/win/Error.h"
#include "core/win/Handle.h"
#include "core/win/Process.h"

namespace zel::test {

std::wstring UnixToWinPath(const std::wstring& path) {
  // Only absolute Linux paths are mapped; relative paths and Windows paths come back unchanged.
  if (path.empty() || path[0] != L'/') return path;
  std::wstring out = L"Z:" + path;
  for (wchar_t& c : out)
    if (c == L'/') c = L'\\';
  return out;
}

std::wstring EnvPath(const wchar_t* name) {
  wchar_t buf[4096];
  DWORD n = GetEnvironmentVariableW(name, buf, 4096);
  // GetEnvironmentVariableW returns 0 when the variable is missing or empty. It returns the size
  // needed, terminator included, when 4096 characters are too few, so both cases give an empty
  // result rather than a cut path.
  if (n == 0 || n >= 4096) return L"";
  return UnixToWinPath(buf);
}

TProcessResult RunProcess(const std::wstring& commandLine, const std::wstring& currentDir,
                          const std::string* input) {
  TRunOptions options;
  options.CommandLine = commandLine;
  options.CurrentDir = currentDir;
  options.Input = input;
  TRunResult run = RunCaptured(options);
  // A process that never started raises; one that started and then failed returns its exit code
  // instead.
  if (!run.Started) RaiseOSError(L"CreateProcessW", run.StartError);
  TProcessResult result;
  result.ExitCode = run.ExitCode;
  result.Output = std::move(run.Output);
  return result;
}

TTempDir::TTempDir() {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  // Shared by every TTempDir in the process and raised atomically. Together with the process id it
  // keeps names apart between concurrent test processes, and a name that already exists moves on
  // to the next number.
  static LONG counter = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::wstring path = std::wstring(base) + L"zeltest_" + std::to_wstring(GetCurrentProcessId()) +
                        L"_" + std::to_wstring(InterlockedIncrement(&counter));
    if (CreateDirectoryW(path.c_str(), nullptr)) {
      FPath = path;
      return;
    }
  }
  // After 1000 names that could not be created, construction gives up.
  throw std::runtime_error("cannot create a temporary folder");
}

TTempDir::~TTempDir() { DeleteTree(FPath); }

void DeleteTree(const std::wstring& path) {
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &fd);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = fd.cFileName;
      // FindFirstFileW lists . and .. as well; recursing into them would leave the tree.
      if (name == L"." || name == L"..") continue;
      std::wstring child = path + L"\\" + name;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        DeleteTree(child);
      } else {
        // Read-only files cannot be deleted, so the attribute is cleared first.
        SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(child.c_str());
      }
    } while (FindNextFileW(find, &fd));
    FindClose(find);
  }
  // The folder is removed last, once emptied; failures at any step are ignored.
  RemoveDirectoryW(path.c_str());
}

std::string ReadFileBytes(const std::wstring& path) {
  // FILE_SHARE_WRITE lets a file that another handle still holds open for writing be read.
  THandle f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr));
  if (!f.IsValid()) RaiseLastOSError(L"CreateFileW");
  std::string out;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(f.Get(), buf, sizeof(buf), &got, nullptr) && got > 0) out.append(buf, got);
  return out;
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  THandle f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  if (!f.IsValid()) RaiseLastOSError(L"CreateFileW");
  DWORD written = 0;
  // CREATE_ALWAYS already truncates, so empty content leaves an empty file without any write.
  if (!bytes.empty() &&
      !WriteFile(f.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
    RaiseLastOSError(L"WriteFile");
}

bool FileExists(const std::wstring& path) {
  // Also true for folders, not only files.
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace zel::test
