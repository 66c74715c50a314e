#include "core/win/Process.h"

#include <algorithm>

#include "core/win/LiveCount.h"

namespace zel {

TChildProcess::TChildProcess(const PROCESS_INFORMATION& pi)
    : FProcess(pi.hProcess), FThread(pi.hThread), FId(pi.dwProcessId) {
  if (FProcess.IsValid()) LiveAdd(TLiveKind::Process);
}

TChildProcess::~TChildProcess() { Release(); }

TChildProcess::TChildProcess(TChildProcess&& other) noexcept
    : FProcess(std::move(other.FProcess)),
      FThread(std::move(other.FThread)),
      FId(std::exchange(other.FId, 0)) {}

TChildProcess& TChildProcess::operator=(TChildProcess&& other) noexcept {
  if (this != &other) {
    Release();
    FProcess = std::move(other.FProcess);
    FThread = std::move(other.FThread);
    FId = std::exchange(other.FId, 0);
  }
  return *this;
}

void TChildProcess::Release() {
  if (FProcess.IsValid()) LiveRelease(TLiveKind::Process);
  FProcess.Close();
  FThread.Close();
  FId = 0;
}

bool TChildProcess::ExitCode(DWORD& code) const {
  if (!FProcess.IsValid() || !GetExitCodeProcess(FProcess.Get(), &code)) return false;
  // STILL_ACTIVE is also a code a child may end with; the wait tells them apart.
  return code != STILL_ACTIVE || Wait(0) == WAIT_OBJECT_0;
}

namespace {

std::wstring UpperName(const std::wstring& entry) {
  size_t eq = entry.find(L'=', entry.empty() || entry[0] != L'=' ? 0 : 1);
  std::wstring name = entry.substr(0, eq);
  for (wchar_t& c : name) c = static_cast<wchar_t>(towupper(c));
  return name;
}

// Reads what is waiting in the pipe without blocking.
void Drain(HANDLE pipe, TRunResult& result, const TRunOptions& options) {
  char buf[4096];
  for (;;) {
    DWORD avail = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &avail, nullptr) || avail == 0) return;
    DWORD got = 0;
    if (!ReadFile(pipe, buf, std::min<DWORD>(avail, sizeof(buf)), &got, nullptr) || got == 0)
      return;
    std::string block(buf, got);
    result.Output += block;
    if (options.OnOutput) options.OnOutput(block);
  }
}

}  // namespace

std::vector<wchar_t> EnvironmentBlockWith(
    const std::vector<std::pair<std::wstring, std::wstring>>& vars) {
  std::vector<std::wstring> entries;
  if (wchar_t* env = GetEnvironmentStringsW()) {
    for (const wchar_t* p = env; *p; p += wcslen(p) + 1) entries.emplace_back(p);
    FreeEnvironmentStringsW(env);
  }
  for (const auto& v : vars) {
    std::wstring name = UpperName(v.first + L"=");
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const std::wstring& e) { return UpperName(e) == name; }),
                  entries.end());
    entries.push_back(v.first + L"=" + v.second);
  }
  std::stable_sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
    return UpperName(a) < UpperName(b);
  });
  std::vector<wchar_t> block;
  for (const std::wstring& e : entries) {
    block.insert(block.end(), e.begin(), e.end());
    block.push_back(0);
  }
  if (block.empty()) block.push_back(0);
  block.push_back(0);
  return block;
}

TRunResult RunCaptured(const TRunOptions& options) {
  TRunResult result;
  SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) {
    result.StartError = GetLastError();
    return result;
  }
  THandle reader(readEnd);
  THandle writer(writeEnd);
  // Only the child's end is inherited, or the child would hold our end open too.
  SetHandleInformation(reader.Get(), HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  si.hStdOutput = writer.Get();
  si.hStdError = writer.Get();
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  THandle inReader;
  if (options.Input != nullptr) {
    HANDLE r = nullptr;
    HANDLE w = nullptr;
    if (!CreatePipe(&r, &w, &sa, 0)) {
      result.StartError = GetLastError();
      return result;
    }
    inReader.Attach(r);
    THandle inWriter(w);
    SetHandleInformation(inWriter.Get(), HANDLE_FLAG_INHERIT, 0);
    // Short inputs fit the pipe's buffer: written whole before the child starts.
    DWORD written = 0;
    if (!options.Input->empty())
      WriteFile(inWriter.Get(), options.Input->data(), static_cast<DWORD>(options.Input->size()),
                &written, nullptr);
    si.hStdInput = inReader.Get();
  }

  std::vector<wchar_t> env;
  DWORD flags = CREATE_NO_WINDOW;
  if (!options.ExtraEnv.empty()) {
    env = EnvironmentBlockWith(options.ExtraEnv);
    flags |= CREATE_UNICODE_ENVIRONMENT;
  }
  std::vector<wchar_t> cmd(options.CommandLine.begin(), options.CommandLine.end());
  cmd.push_back(0);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, flags,
                      env.empty() ? nullptr : env.data(),
                      options.CurrentDir.empty() ? nullptr : options.CurrentDir.c_str(), &si,
                      &pi)) {
    result.StartError = GetLastError();
    return result;
  }
  TChildProcess child(pi);
  result.Started = true;
  writer.Close();
  inReader.Close();

  while (child.Wait(100) == WAIT_TIMEOUT) Drain(reader.Get(), result, options);
  Drain(reader.Get(), result, options);
  result.ExitCodeRead = child.ExitCode(result.ExitCode);
  return result;
}

}  // namespace zel
