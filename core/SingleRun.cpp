#include "core/SingleRun.h"

#include <tlhelp32.h>

#include <cstdint>
#include <cstring>

#include "core/DebugLog.h"
#include "core/VersionInfo.h"
#include "core/win/Module.h"

namespace zel {
namespace {

struct TSharedBlock {
  uint32_t AppWnd;
  uint32_t MainWnd;
  uint32_t Registered;
};
static_assert(sizeof(TSharedBlock) == 12, "the block is shared with other builds");

// A mapped view, unmapped in its destructor.
class TView {
 public:
  TView(HANDLE mapping, DWORD access) : FPtr(MapViewOfFile(mapping, access, 0, 0, 12)) {}
  ~TView() {
    if (FPtr != nullptr) UnmapViewOfFile(FPtr);
  }
  TView(const TView&) = delete;
  TView& operator=(const TView&) = delete;
  void* Get() const { return FPtr; }

 private:
  void* FPtr;
};

HWND ToWnd(uint32_t v) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(v)); }
uint32_t FromWnd(HWND w) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w)); }

std::wstring OwnFileName() {
  std::wstring path = ModuleFileName();
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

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
  TView view(FInstanceHandle.Get(), FILE_MAP_WRITE);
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
    TView view(mapping.Get(), FILE_MAP_READ);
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

void TSingleRun::WaitParentWindow() {
  int waits = 0;
  while (FindWindowW(kMainWindowClass, kMainWindowTitle) != nullptr) {
    Sleep(500);
    ++waits;
    DebugLog(L"  TSingleRun Waiting for the parent window, wait " + std::to_wstring(waits));
    if (waits >= 11) {
      KillAnotherProcesses(OwnFileName(), kMainWindowTitle);
      break;
    }
  }
}

void TSingleRun::KillAnotherProcesses(const std::wstring& fileName, const std::wstring& title) {
  if (FindWindowW(kMainWindowClass, title.c_str()) == nullptr) return;
  THandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.IsValid()) return;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  DWORD self = GetCurrentProcessId();
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more;
       more = Process32NextW(snapshot.Get(), &entry)) {
    if (entry.th32ProcessID == self || fileName != entry.szExeFile) continue;
    THandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
    if (!process.IsValid()) continue;
    DebugLog(L"  TSingleRun Terminating process " + std::to_wstring(entry.th32ProcessID));
    if (TerminateProcess(process.Get(), 0xFFFFFFFF)) WaitForSingleObject(process.Get(), INFINITE);
  }
  // Icons of ended processes stay in the notification area until it repaints.
  if (HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr))
    RedrawWindow(tray, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

}  // namespace zel
