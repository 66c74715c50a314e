#pragma once
// The worker thread the scan, install and backup engines run on. Created suspended; the owner
// sets its fields and handler, then starts it. The worker works on a copy of what it reads and
// keeps its outcome in its own fields, which the termination handler applies on the main
// thread. Screen work reaches the main thread without the worker ever waiting for it:
//   PostCoalesced  for progress. Posts under one slot replace each other until the main thread
//                  gets to them, so a burst of progress costs the main thread one run per slot
//                  between two paints and the worker one PostMessage at most (see below);
//   PostOrdered    for what must all arrive, in order (rows of a list);
//   Ask            for a question to the user: the window answers when it can, and the worker
//                  waits for the answer or a stop request, whichever comes first, never for a
//                  modal loop of the main thread.
// Synchronize (blocking) is left for tests and for work that holds no window.
// The termination handler runs on the main thread after Execute has returned, and the worker
// then frees itself when FreeOnTerminate is set. While its own handler runs the worker is
// marked: deleting it then (from inside that handler) is a fault, which aborts in builds that
// ask for the check (SetWorkerChecks; the test programs do).
//
// Closing an owner while its worker runs: hold the worker in a TWorkerLink. Its Stop (or its
// destructor) asks the worker to stop, drops its handler and its screen calls, and pumps
// messages until the worker has ended, so nothing of the worker ever runs against an owner
// that is gone. Never delete a started worker that has not ended.
//
// The main thread is the one that created the first worker (or called TMainThread::Attach); it
// must pump messages (a window's message loop, WaitForWorker, TWorkerLink::Stop) while workers
// run.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/win/Handle.h"
#include "core/win/Lock.h"

namespace zel {

// What a run came to, in one piece: how it ended, the engine's code for it, a text for the
// user or the log, and the last step it reached.
struct TWorkerOutcome {
  enum class TKind { Done, Failed, Stopped, Raised };
  TKind Kind = TKind::Done;
  int Code = 0;
  std::wstring Detail;
  std::wstring Step;
};

class TWorkerThread {
 public:
  using TTerminateHandler = std::function<void(TWorkerThread&)>;

  TWorkerThread();
  virtual ~TWorkerThread();
  TWorkerThread(const TWorkerThread&) = delete;
  TWorkerThread& operator=(const TWorkerThread&) = delete;

  void Start();
  // A request only: Execute looks at Terminated() between its steps.
  void Terminate();
  bool Terminated() const { return FTerminated != 0; }
  bool Finished() const { return FFinished != 0; }

  // Main thread only. From now on synchronised calls and coalesced posts are dropped instead
  // of run (a call the worker is waiting in returns without running), so the screen of an
  // owner that is going away is never touched again. The handler still runs.
  void DropScreenCalls() { InterlockedExchange(&FScreenDropped, 1); }
  bool ScreenCallsDropped() const { return FScreenDropped != 0; }

  // Any thread, normally the worker. Queues fn to run on the main thread and returns at once.
  // A later post under the same slot replaces a queued one that has not run yet; queued posts
  // run in the order their slots were first queued, always before the termination handler,
  // and none after DropScreenCalls. After a batch has run, the next one waits for the main
  // thread's next timer turn, which Windows gives only once the queue holds no posted message
  // and no paint: many posts between two paints reach the main thread as one. fn runs after
  // the poster has moved on, so it must own what it uses (capture by value). An exception
  // out of fn is logged and dropped.
  void PostCoalesced(int slot, std::function<void()> fn);
  // Any thread. Queues fn behind everything queued before it; ordered posts are never
  // replaced or dropped (until DropScreenCalls), and a coalesced post queued after one runs
  // after it.
  void PostOrdered(std::function<void()> fn);

  // The answer the main thread gives to a question of the worker.
  using TAnswer = std::function<void(int)>;
  // Worker only. Runs ask on the main thread (as an ordered post) with a callback the window
  // calls, once, with its answer, at any later time; waits until it does or a stop is
  // requested. Returns the answer, or onStop when the stop came first (the late answer is then
  // dropped safely).
  int Ask(std::function<void(TAnswer)> ask, int onStop);

  // True while the worker's own termination handler runs.
  bool InOwnHandler() const { return FInOwnHandler; }

  // Runs on the main thread after Execute has returned (also when it raised).
  TTerminateHandler OnTerminate;
  // Delete the object after the termination handler has run.
  bool FreeOnTerminate = false;
  // What escaped Execute, as text; empty when it returned normally.
  std::wstring FatalError;

  HANDLE Handle() const { return FThread.Get(); }

 protected:
  virtual void Execute() = 0;
  // Main thread, after Execute has returned and the last posts have run, before the
  // termination handler: the worker hands what it found to its caller's records. Skipped when
  // the owner went away (DropScreenCalls).
  virtual void ApplyOutcome() {}
  // Runs fn on the main thread and waits for it. Exceptions of fn come back to the worker.
  // After DropScreenCalls fn is skipped and the call returns at once.
  void Synchronize(const std::function<void()>& fn);
  // A pause that a stop request cuts short; true when it was cut short (or one was pending).
  bool SleepUnlessStopped(DWORD ms);

 private:
  static DWORD WINAPI ThreadProc(void* self);
  friend class TMainThread;
  void DoTerminate();
  // Main thread: runs the queued posts; false when there were none.
  bool RunPosts();

  THandle FThread;
  THandle FStopEvent;  // set by Terminate, for pauses that must end at a stop request
  volatile LONG FTerminated = 0;
  volatile LONG FFinished = 0;
  volatile LONG FScreenDropped = 0;
  bool FStarted = false;
  bool FAbandoned = false;
  bool FInOwnHandler = false;

  TCriticalSection FPostLock;
  // Coalesced posts under their slot; ordered posts under kOrderedSlot.
  std::vector<std::pair<int, std::function<void()>>> FPosts;
  bool FPostArmed = false;  // a message or a timer turn is on its way to the main thread
};

// Turns the check of a worker deleted inside its own termination handler into an abort (test
// programs); otherwise the fault is logged.
void SetWorkerChecks(bool abortOnFault);

// The main thread's side: a message-only window that runs synchronised calls, coalesced posts
// and termination handlers.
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

// Pumps the calling thread's messages (sent and posted) until done() holds. A WM_QUIT met on
// the way is posted again once done, so the caller's own loop still ends.
void PumpMessagesUntil(const std::function<bool()>& done);

// The owner's hold on a worker that frees itself. A window keeps one per worker it runs.
class TWorkerLink {
 public:
  TWorkerLink() = default;
  // Stop(): an owner that goes away takes its worker's end with it.
  ~TWorkerLink();
  TWorkerLink(const TWorkerLink&) = delete;
  TWorkerLink& operator=(const TWorkerLink&) = delete;

  // Takes a created, not yet started worker: sets FreeOnTerminate, keeps the worker's
  // OnTerminate to run when it ends normally, and starts it. One worker at a time.
  void Start(TWorkerThread* worker);
  bool Running() const { return FWorker != nullptr; }
  // The running worker, or null once its handler has run (it is freed then).
  TWorkerThread* Worker() const { return FWorker; }

  // Main thread. Asks the worker to stop, drops its termination handler and every screen call
  // still to come, and pumps messages until the worker has ended and freed itself. The owner
  // need not end a question the worker asked (Ask): the stop ends the worker's wait.
  void Stop();

 private:
  TWorkerThread* FWorker = nullptr;
};

}  // namespace zel
