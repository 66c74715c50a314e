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
  // Waits while a main window titled "Zelmarine" exists, 500 ms at a time; after the eleventh
  // wait the processes of this program's file name are ended and the wait stops.
  void WaitParentWindow();
  // When a main window with the title exists, ends every other process whose executable file
  // name equals fileName exactly (exit code 0xFFFFFFFF) and waits until each has ended.
  static void KillAnotherProcesses(const std::wstring& fileName, const std::wstring& title);

 private:
  THandle FInstanceHandle;
  std::wstring FInstanceName;
  bool FRegistered = false;
};

}  // namespace zel
