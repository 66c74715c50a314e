#include "core/SingleRun.h"

#include <cstdint>
#include <cstring>

#include "core/DebugLog.h"
#include "core/win/Memory.h"

namespace zel {
namespace {

struct TSharedBlock {
  uint32_t AppWnd;
  uint32_t MainWnd;
  uint32_t Registered;
};
static_assert(sizeof(TSharedBlock) == 12, "the block is shared with other builds");

HWND ToWnd(uint32_t v) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(v)); }
uint32_t FromWnd(HWND w) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w)); }


}  // namespace

TSingleRun::TSingleRun(const std::wstring& instanceName) : FInstanceName(instanceName) {}

void TSingleRun::RegisterInstance(HWND mainWnd, HWND appWnd) {
  if (FRegistered) return;
  FInstanceHandle.Attach(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                            sizeof(TSharedBlock), FInstanceName.c_str()));
  if (!FInstanceHandle.IsValid()) {
    FInstanceHandle.Detach();
    return;
  }
  TMappedView view(FInstanceHandle.Get(), FILE_MAP_WRITE, sizeof(TSharedBlock));
  if (view.Get() == nullptr) {
    UnregisterInstance();
    return;
  }
  TSharedBlock block{FromWnd(appWnd != nullptr ? appWnd : mainWnd), FromWnd(mainWnd), 1};
  std::memcpy(view.Get(), &block, sizeof(block));
  FRegistered = true;
}

void TSingleRun::UnregisterInstance() {
  FInstanceHandle.Close();
  FRegistered = false;
}

bool TSingleRun::ActivatePrevInstance() {
  TSharedBlock block{};
  {
    THandle mapping(OpenFileMappingW(FILE_MAP_READ, FALSE, FInstanceName.c_str()));
    if (!mapping.IsValid()) return false;
    TMappedView view(mapping.Get(), FILE_MAP_READ, sizeof(TSharedBlock));
    if (view.Get() == nullptr) return false;
    std::memcpy(&block, view.Get(), sizeof(block));
  }
  HWND app = ToWnd(block.AppWnd);
  HWND main = ToWnd(block.MainWnd);
  // The earlier instance may be ending: then this one goes on starting.
  if (!IsWindow(app) || !IsWindow(main)) return false;
  if (IsIconic(app)) ShowWindow(app, SW_RESTORE);
  if (main != app && IsIconic(main)) ShowWindow(main, SW_RESTORE);
  // The default procedure, not the window's own: a window hidden in the tray stays hidden.
  DefWindowProcW(main, WM_SYSCOMMAND, SC_RESTORE, 0);
  BringWindowToTop(main);
  SetForegroundWindow(main);
  return true;
}

namespace {

bool CreationTime(HANDLE process, unsigned long long& when) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return false;
  when = (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
  return true;
}

// "PID:CREATION" with CREATION as exactly 16 hexadecimal digits.
bool ParseParent(const std::wstring& value, DWORD& pid, unsigned long long& created) {
  size_t colon = value.find(L':');
  if (colon == 0 || colon == std::wstring::npos || colon > 10) return false;
  if (value.size() - colon - 1 != 16) return false;
  unsigned long long id = 0;
  for (size_t i = 0; i < colon; ++i) {
    if (value[i] < L'0' || value[i] > L'9') return false;
    id = id * 10 + static_cast<unsigned>(value[i] - L'0');
  }
  if (id == 0 || id > 0xFFFFFFFFull) return false;
  unsigned long long t = 0;
  for (size_t i = colon + 1; i < value.size(); ++i) {
    wchar_t c = value[i];
    unsigned digit;
    if (c >= L'0' && c <= L'9') digit = c - L'0';
    else if (c >= L'A' && c <= L'F') digit = c - L'A' + 10;
    else if (c >= L'a' && c <= L'f') digit = c - L'a' + 10;
    else return false;
    t = (t << 4) | digit;
  }
  pid = static_cast<DWORD>(id);
  created = t;
  return true;
}

}  // namespace

std::wstring TSingleRun::ParentSwitchFor(HANDLE process, DWORD pid) {
  unsigned long long created = 0;
  if (!CreationTime(process, created)) return std::wstring();
  wchar_t hex[17];
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  for (int i = 15; i >= 0; --i, created >>= 4) hex[i] = kHex[created & 15];
  hex[16] = 0;
  return L"/parent:" + std::to_wstring(pid) + L":" + hex;
}

std::wstring TSingleRun::ParentSwitch() {
  return ParentSwitchFor(GetCurrentProcess(), GetCurrentProcessId());
}

void TSingleRun::WaitParent(const std::wstring& parentValue) {
  DWORD pid = 0;
  unsigned long long created = 0;
  if (!ParseParent(parentValue, pid, created) || pid == GetCurrentProcessId()) {
    DebugLog(L"  TSingleRun No parent process named: no wait");
    return;
  }
  THandle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE,
                              pid));
  if (!process.IsValid()) {
    DebugLog(L"  TSingleRun The parent process has ended");
    return;
  }
  // The id may have been given to another process since: only the one created at the named
  // time is the parent.
  unsigned long long actual = 0;
  if (!CreationTime(process.Get(), actual) || actual != created) {
    DebugLog(L"  TSingleRun Process " + std::to_wstring(pid) + L" is not the parent: no wait");
    return;
  }
  for (int waits = 1; waits <= 11; ++waits) {
    if (WaitForSingleObject(process.Get(), 500) != WAIT_TIMEOUT) return;
    DebugLog(L"  TSingleRun Waiting for the parent process, wait " + std::to_wstring(waits));
  }
  DebugLog(L"  TSingleRun Terminating the parent process " + std::to_wstring(pid));
  if (TerminateProcess(process.Get(), 0xFFFFFFFF)) WaitForSingleObject(process.Get(), 10000);
  // Icons of ended processes stay in the notification area until it repaints.
  if (HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr))
    RedrawWindow(tray, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

}  // namespace zel
