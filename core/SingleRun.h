#pragma once
// One instance per log-on: a small named shared block publishes the running instance's windows,
// a second start brings them to the front and ends.
#include <windows.h>

#include <string>

#include "core/win/Handle.h"

namespace zel {

// The main window's identity, by which this program and its sibling tools find it.
constexpr wchar_t kMainWindowClass[] = L"TMainForm";
constexpr wchar_t kMainWindowTitle[] = L"Zelmarine";

class TSingleRun {
 public:
  // The name of the shared block: the program's file name without folder.
  explicit TSingleRun(const std::wstring& instanceName);
  TSingleRun(const TSingleRun&) = delete;
  TSingleRun& operator=(const TSingleRun&) = delete;

  // True when an earlier instance is registered and both its windows still exist; they are
  // then restored if minimised and brought to the front (a hidden window stays hidden).
  bool ActivatePrevInstance();
  // Publishes this instance: application window (the main window when null), main window, 1.
  // A block that cannot be created or written leaves the instance unregistered.
  void RegisterInstance(HWND mainWnd, HWND appWnd = nullptr);
  void UnregisterInstance();
  bool Registered() const { return FRegistered; }
  // The hand-over parameter that names this process to the instance it starts:
  // "/parent:PID:CREATION", the creation time as 16 hexadecimal digits, so that a process id
  // reused by another program is never mistaken for this one.
  static std::wstring ParentSwitch();
  // The same for another process, from a handle with query rights; empty when its times cannot
  // be read.
  static std::wstring ParentSwitchFor(HANDLE process, DWORD pid);
  // Waits up to 5.5 s for the process that parentValue (the text after "/parent:") names to end,
  // then ends that process alone (exit code 0xFFFFFFFF). A value that does not parse, or names a
  // process that is gone or was created at another time, is waited for by nobody and nothing is
  // ended: a program is never ended by its name or its window's title.
  static void WaitParent(const std::wstring& parentValue);

 private:
  THandle FInstanceHandle;
  std::wstring FInstanceName;
  bool FRegistered = false;
};

}  // namespace zel
