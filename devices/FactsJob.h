#pragma once
// The machine facts gathered on a thread of their own, so that a window can paint while WMI, the
// system disk and the edition are asked; whoever first reads the facts takes them, waiting for
// the thread if it has not finished.
#include <windows.h>

#include <functional>
#include <string>

#include "core/win/Handle.h"
#include "devices/SysInfo.h"

namespace zel {

class TFactsJob {
 public:
  using TQuery = std::function<void(TSysInfo&)>;
  // query fills the facts; empty: GetSysInfo with the system folder sysDir.
  explicit TFactsJob(std::wstring sysDir, TQuery query = {});
  // Waits for the thread: the facts it writes outlive no owner.
  ~TFactsJob();
  TFactsJob(const TFactsJob&) = delete;
  TFactsJob& operator=(const TFactsJob&) = delete;

  // Starts the thread; when no thread can be made, the facts are gathered here and now.
  void Start();
  // Signalled once the facts are complete (for a wait that also runs messages).
  HANDLE Waitable() const { return FThread.Get(); }
  bool Done() const { return !FThread.IsValid() || WaitForSingleObject(FThread.Get(), 0) == WAIT_OBJECT_0; }
  // Waits for the facts and moves them into info, replacing all of it (the Windows type read
  // early without its edition included). Once only: later calls leave info as it is.
  void TakeInto(TSysInfo& info);

 private:
  static DWORD WINAPI Run(void* self);
  void Gather();
  std::wstring FSysDir;
  TQuery FQuery;
  TSysInfo FFacts;
  THandle FThread;
  bool FStarted = false;
  bool FTaken = false;
};

}  // namespace zel
