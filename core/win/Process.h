#pragma once
// Child processes started hidden with their standard output (and standard error) piped back.
// TChildProcess owns the process and thread handles of one started child; RunCaptured starts a
// child, drains its output while it runs and hands back the full 32-bit exit code (Wine's own
// exit status keeps only the low byte).
#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/win/Handle.h"

namespace zel {

class TChildProcess {
 public:
  TChildProcess() = default;
  // Takes both handles of a CreateProcessW result.
  explicit TChildProcess(const PROCESS_INFORMATION& pi);
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;
  TChildProcess(TChildProcess&& other) noexcept;
  TChildProcess& operator=(TChildProcess&& other) noexcept;

  bool IsValid() const { return FProcess.IsValid(); }
  HANDLE Process() const { return FProcess.Get(); }
  DWORD Id() const { return FId; }
  // WAIT_OBJECT_0 when the child has ended, WAIT_TIMEOUT otherwise.
  DWORD Wait(DWORD ms) const { return WaitForSingleObject(FProcess.Get(), ms); }
  // The exit code; false when it cannot be read or the child is still running.
  bool ExitCode(DWORD& code) const;

 private:
  void Release();
  THandle FProcess;
  THandle FThread;
  DWORD FId = 0;
};

struct TRunOptions {
  std::wstring CommandLine;  // passed to CreateProcessW as it is (no application name)
  std::wstring CurrentDir;   // empty: ours
  // Variables set (or replaced, names compared without case) in the child's environment only;
  // our own environment is never changed.
  std::vector<std::pair<std::wstring, std::wstring>> ExtraEnv;
  // Bytes the child reads from its standard input, then end of input; null: our own input.
  const std::string* Input = nullptr;
  // Called with each block of output as it arrives (on the calling thread).
  std::function<void(const std::string&)> OnOutput;
};

struct TRunResult {
  bool Started = false;
  DWORD StartError = 0;  // GetLastError of the failed start (pipe or CreateProcessW)
  bool ExitCodeRead = false;
  DWORD ExitCode = 0;
  std::string Output;  // standard output and standard error, as bytes
};

// Starts the child hidden and waits for it to end, reading its output every 100 ms at most so
// that it never blocks on a full pipe. Never raises for a child that cannot be started (see
// StartError); nothing here ends the child early.
TRunResult RunCaptured(const TRunOptions& options);

// The environment block of this process with the given variables set, sorted as Windows keeps
// it: "NAME=value\0...\0\0".
std::vector<wchar_t> EnvironmentBlockWith(
    const std::vector<std::pair<std::wstring, std::wstring>>& vars);

}  // namespace zel
