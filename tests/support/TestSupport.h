#pragma once
// Helpers shared by the test programs that run under Wine.
#include <windows.h>

#include <string>

namespace zel::test {

// A path handed in by CTest through the environment. Linux paths ("/x/y") become the
// Windows paths Wine gives them ("Z:\x\y"). Empty when the variable is not set.
std::wstring EnvPath(const wchar_t* name);
std::wstring UnixToWinPath(const std::wstring& path);

struct TProcessResult {
  DWORD ExitCode = 0;
  std::string Output;  // standard output and standard error, as bytes
};

// Runs a command line with its output piped back, waits for it, and returns the full 32-bit
// exit code (Wine's own exit status keeps only its low byte).
// input, when given, is what the program reads from its standard input (then end of input).
TProcessResult RunProcess(const std::wstring& commandLine, const std::wstring& currentDir = L"",
                          const std::string* input = nullptr);

// A fresh folder under %TEMP%, removed with its content at the end of the test.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  const std::wstring& Path() const { return FPath; }
  std::wstring File(const std::wstring& name) const { return FPath + L"\\" + name; }

 private:
  std::wstring FPath;
};

std::string ReadFileBytes(const std::wstring& path);
void WriteFileBytes(const std::wstring& path, const std::string& bytes);
bool FileExists(const std::wstring& path);
void DeleteTree(const std::wstring& path);

}  // namespace zel::test
