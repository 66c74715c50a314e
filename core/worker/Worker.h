#pragma once
// The worker thread the scan, install and backup engines run on. Created suspended; the owner
// sets its fields and handler, then starts it. Screen work runs on the main thread through
// Synchronize, which blocks the worker until the main thread has run it; the termination
// handler runs on the main thread after Execute has returned, and the worker then frees itself
// when FreeOnTerminate is set.
//
// The main thread is the one that created the first worker (or called TMainThread::Attach); it
// must pump messages (a window's message loop, or WaitForWorker) while workers run.
#include <windows.h>

#include <functional>
#include <string>

#include "core/win/Handle.h"

namespace zel {

class TWorkerThread {
 public:
  using TTerminateHandler = std::function<void(TWorkerThread&)>;

  TWorkerThread();
  virtual ~TWorkerThread();
  TWorkerThread(const TWorkerThread&) = delete;
  TWorkerThread& operator=(const TWorkerThread&) = delete;

  void Start();
  // A request only: Execute looks at Terminated() between its steps.
  void Terminate() { InterlockedExchange(&FTerminated, 1); }
  bool Terminated() const { return FTerminated != 0; }
  bool Finished() const { return FFinished != 0; }

  // Runs on the main thread after Execute has returned (also when it raised).
  TTerminateHandler OnTerminate;
  // Delete the object after the termination handler has run.
  bool FreeOnTerminate = false;
  // What escaped Execute, as text; empty when it returned normally.
  std::wstring FatalError;

  HANDLE Handle() const { return FThread.Get(); }

 protected:
  virtual void Execute() = 0;
  // Runs fn on the main thread and waits for it. Exceptions of fn come back to the worker.
  void Synchronize(const std::function<void()>& fn);

 private:
  static DWORD WINAPI ThreadProc(void* self);
  friend class TMainThread;
  void DoTerminate();

  THandle FThread;
  volatile LONG FTerminated = 0;
  volatile LONG FFinished = 0;
  bool FStarted = false;
  bool FAbandoned = false;
};

// The main thread's side: a message-only window that runs synchronised calls and termination
// handlers.
class TMainThread {
 public:
  // Binds the calling thread as the main thread (done by the first worker otherwise).
  static void Attach();
  static bool IsMainThread();
  static HWND Window();

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
};

// Pumps the calling (main) thread's messages until the worker has finished and its
// termination handler has run. For console front ends and tests; windows use their own loop.
// Must not be used on a worker with FreeOnTerminate set.
void WaitForWorker(TWorkerThread& worker);

}  // namespace zel
