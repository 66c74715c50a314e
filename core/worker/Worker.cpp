#include "core/worker/Worker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "core/DebugLog.h"
#include "core/Messages.h"
#include "core/text/Convert.h"
#include "core/win/Error.h"

namespace zel {
namespace {

struct TSyncCall {
  const std::function<void()>* Fn;
  const TWorkerThread* Worker;
  std::exception_ptr Error;
};

// A coalesced batch waits for the main thread's next timer turn; Windows raises the minimum
// to about 10 ms anyway.
constexpr UINT kPostTurnMs = 10;
// The slot of ordered posts: never replaced.
constexpr int kOrderedSlot = -0x7FFFFFFF;

bool GWorkerChecks = false;

DWORD GMainThreadId = 0;
HWND GWindow = nullptr;

// Workers that exist, so a message that names one that is gone (deleted before its last
// message arrived) is dropped instead of followed.
class TLiveWorkers {
 public:
  void Add(const TWorkerThread* w) {
    TLocked lock(FLock);
    FList.push_back(w);
  }
  void Remove(const TWorkerThread* w) {
    TLocked lock(FLock);
    FList.erase(std::remove(FList.begin(), FList.end(), w), FList.end());
  }
  bool Contains(const TWorkerThread* w) {
    TLocked lock(FLock);
    bool found = std::find(FList.begin(), FList.end(), w) != FList.end();
    return found;
  }

 private:
  TCriticalSection FLock;
  std::vector<const TWorkerThread*> FList;
};

TLiveWorkers& LiveWorkers() {
  static TLiveWorkers live;
  return live;
}

// The main thread's window goes before the process ends, on the thread that made it, so the
// window system is not left to tear it down half-way through the exit.
struct TMainThreadWindowOwner {
  ~TMainThreadWindowOwner() {
    if (GWindow != nullptr && GetCurrentThreadId() == GMainThreadId) DestroyWindow(GWindow);
    GWindow = nullptr;
  }
} GWindowOwner;


}  // namespace

LRESULT CALLBACK TMainThread::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case kMsgSynchronize: {
      TSyncCall* call = reinterpret_cast<TSyncCall*>(lp);
      if (call->Worker->ScreenCallsDropped()) return 0;
      try {
        (*call->Fn)();
      } catch (...) {
        call->Error = std::current_exception();
      }
      return 0;
    }
    case kMsgCoalesced: {
      TWorkerThread* w = reinterpret_cast<TWorkerThread*>(lp);
      if (!LiveWorkers().Contains(w)) return 0;
      // The next batch waits for a timer turn, which comes only after pending paints.
      if (w->RunPosts()) SetTimer(hwnd, reinterpret_cast<UINT_PTR>(w), kPostTurnMs, nullptr);
      return 0;
    }
    case WM_TIMER: {
      TWorkerThread* w = reinterpret_cast<TWorkerThread*>(wp);
      if (!LiveWorkers().Contains(w) || !w->RunPosts()) KillTimer(hwnd, wp);
      return 0;
    }
    case kMsgTerminated: {
      TWorkerThread* w = reinterpret_cast<TWorkerThread*>(lp);
      if (LiveWorkers().Contains(w)) w->DoTerminate();
      return 0;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

void TMainThread::Attach() {
  if (GWindow != nullptr) return;
  GMainThreadId = GetCurrentThreadId();
  WNDCLASSW wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"ZelMainThreadCalls";
  RegisterClassW(&wc);
  GWindow = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            wc.hInstance, nullptr);
  if (GWindow == nullptr) RaiseLastOSError(L"CreateWindowExW");
}

bool TMainThread::IsMainThread() { return GetCurrentThreadId() == GMainThreadId; }

HWND TMainThread::Window() { return GWindow; }

TWorkerThread::TWorkerThread() {
  TMainThread::Attach();
  FStopEvent.Attach(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!FStopEvent.IsValid()) {
    DWORD code = GetLastError();
    RaiseOSError(L"CreateEventW", code);
  }
  DWORD id = 0;
  FThread.Attach(CreateThread(nullptr, 0, ThreadProc, this, CREATE_SUSPENDED, &id));
  if (!FThread.IsValid()) {
    DWORD code = GetLastError();
    RaiseOSError(L"CreateThread", code);
  }
  LiveWorkers().Add(this);
}

void SetWorkerChecks(bool abortOnFault) { GWorkerChecks = abortOnFault; }

TWorkerThread::~TWorkerThread() {
  if (FInOwnHandler) {
    // The handler's caller still uses this object after the handler returns.
    DebugLog(L"  TWorkerThread deleted inside its own termination handler");
    if (GWorkerChecks) {
      OutputDebugStringW(L"TWorkerThread deleted inside its own termination handler\n");
      fputs("FATAL: TWorkerThread deleted inside its own termination handler\n", stderr);
      fflush(stderr);
      abort();
    }
  }
  LiveWorkers().Remove(this);
  // A worker that was never started still owns a suspended thread: let it run out empty.
  if (!FStarted && FThread.IsValid()) {
    FAbandoned = true;
    FStarted = true;
    ResumeThread(FThread.Get());
    WaitForSingleObject(FThread.Get(), INFINITE);
  }
  if (GWindow != nullptr) KillTimer(GWindow, reinterpret_cast<UINT_PTR>(this));
}

void TWorkerThread::Terminate() {
  InterlockedExchange(&FTerminated, 1);
  SetEvent(FStopEvent.Get());
}

bool TWorkerThread::SleepUnlessStopped(DWORD ms) {
  return WaitForSingleObject(FStopEvent.Get(), ms) == WAIT_OBJECT_0;
}

void TWorkerThread::Start() {
  if (FStarted) return;
  FStarted = true;
  ResumeThread(FThread.Get());
}

DWORD WINAPI TWorkerThread::ThreadProc(void* param) {
  TWorkerThread* self = static_cast<TWorkerThread*>(param);
  // A worker destroyed before it started resumes only to end.
  if (self->FAbandoned) return 0;
  try {
    self->Execute();
  } catch (const std::exception& e) {
    self->FatalError = ExceptionText(e);
  } catch (...) {
    self->FatalError = L"unknown error";
  }
  if (!self->FatalError.empty()) DebugLog(L"  TWorkerThread error: " + self->FatalError);
  InterlockedExchange(&self->FFinished, 1);
  PostMessageW(GWindow, kMsgTerminated, 0, reinterpret_cast<LPARAM>(self));
  return 0;
}

void TWorkerThread::DoTerminate() {
  // Wait for the thread to really end so the handler sees every field it wrote.
  WaitForSingleObject(FThread.Get(), INFINITE);
  // The last progress goes before the outcome.
  KillTimer(GWindow, reinterpret_cast<UINT_PTR>(this));
  RunPosts();
  {
    TLocked lock(FPostLock);
    FPostArmed = false;
  }
  if (!ScreenCallsDropped()) {
    try {
      ApplyOutcome();
    } catch (...) {
      DebugLog(L"  TWorkerThread outcome not applied");
    }
  }
  if (OnTerminate) {
    FInOwnHandler = true;
    try {
      OnTerminate(*this);
    } catch (...) {
      FInOwnHandler = false;
      throw;
    }
    FInOwnHandler = false;
  }
  if (FreeOnTerminate) delete this;
}

void TWorkerThread::Synchronize(const std::function<void()>& fn) {
  if (ScreenCallsDropped()) return;
  if (TMainThread::IsMainThread()) {
    fn();
    return;
  }
  TSyncCall call{&fn, this, nullptr};
  SendMessageW(GWindow, kMsgSynchronize, 0, reinterpret_cast<LPARAM>(&call));
  if (call.Error) std::rethrow_exception(call.Error);
}

void TWorkerThread::PostCoalesced(int slot, std::function<void()> fn) {
  if (ScreenCallsDropped()) return;
  bool post = false;
  {
    TLocked lock(FPostLock);
    // Only a post queued after the last ordered one may be replaced: progress never runs
    // ahead of the row it counts.
    auto it = FPosts.end();
    for (auto p = FPosts.rbegin(); p != FPosts.rend() && p->first != kOrderedSlot; ++p)
      if (p->first == slot) {
        it = std::prev(p.base());
        break;
      }
    if (it != FPosts.end())
      it->second = std::move(fn);
    else
      FPosts.emplace_back(slot, std::move(fn));
    if (!FPostArmed) {
      FPostArmed = true;
      post = true;
    }
  }
  if (post) PostMessageW(GWindow, kMsgCoalesced, 0, reinterpret_cast<LPARAM>(this));
}

void TWorkerThread::PostOrdered(std::function<void()> fn) {
  if (ScreenCallsDropped()) return;
  bool post = false;
  {
    TLocked lock(FPostLock);
    FPosts.emplace_back(kOrderedSlot, std::move(fn));
    if (!FPostArmed) {
      FPostArmed = true;
      post = true;
    }
  }
  if (post) PostMessageW(GWindow, kMsgCoalesced, 0, reinterpret_cast<LPARAM>(this));
}

namespace {
// A question's answer outlives whichever side lets go first.
struct TQuestion {
  THandle Answered{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  volatile LONG Answer = 0;
  volatile LONG Given = 0;
};
}  // namespace

int TWorkerThread::Ask(std::function<void(TAnswer)> ask, int onStop) {
  if (Terminated() || ScreenCallsDropped()) return onStop;
  auto q = std::make_shared<TQuestion>();
  if (!q->Answered.IsValid()) RaiseLastOSError(L"CreateEventW");
  PostOrdered([q, ask] {
    ask([q](int answer) {
      if (InterlockedExchange(&q->Given, 1) != 0) return;  // answered once
      InterlockedExchange(&q->Answer, answer);
      SetEvent(q->Answered.Get());
    });
  });
  HANDLE waits[2] = {q->Answered.Get(), FStopEvent.Get()};
  DWORD got = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
  if (got == WAIT_OBJECT_0) return static_cast<int>(q->Answer);
  return onStop;
}

bool TWorkerThread::RunPosts() {
  std::vector<std::pair<int, std::function<void()>>> batch;
  {
    TLocked lock(FPostLock);
    batch.swap(FPosts);
    // Nothing queued since the last batch: the next post sends a message of its own.
    if (batch.empty()) FPostArmed = false;
  }
  if (batch.empty()) return false;
  for (auto& post : batch) {
    if (ScreenCallsDropped()) break;
    try {
      post.second();
    } catch (const std::exception& e) {
      DebugLog(L"  TWorkerThread post error: " + ExceptionText(e));
    } catch (...) {
      DebugLog(L"  TWorkerThread post error: unknown error");
    }
  }
  return true;
}

void PumpMessagesUntil(const std::function<bool()>& done) {
  bool quit = false;
  WPARAM quitCode = 0;
  while (!done()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        quitCode = msg.wParam;
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
}

void WaitForWorker(TWorkerThread& worker) {
  bool handled = false;
  TWorkerThread::TTerminateHandler previous = worker.OnTerminate;
  worker.OnTerminate = [&handled, previous](TWorkerThread& w) {
    if (previous) previous(w);
    handled = true;
  };
  PumpMessagesUntil([&handled] { return handled; });
}

TWorkerLink::~TWorkerLink() { Stop(); }

void TWorkerLink::Start(TWorkerThread* worker) {
  worker->FreeOnTerminate = true;
  TWorkerThread::TTerminateHandler handler = std::move(worker->OnTerminate);
  // The link lets go first, so the handler may start the next worker through it.
  worker->OnTerminate = [this, handler](TWorkerThread& w) {
    FWorker = nullptr;
    if (handler) handler(w);
  };
  FWorker = worker;
  worker->Start();
}

void TWorkerLink::Stop() {
  if (FWorker == nullptr) return;
  FWorker->Terminate();
  FWorker->DropScreenCalls();
  FWorker->OnTerminate = [this](TWorkerThread&) { FWorker = nullptr; };
  PumpMessagesUntil([this] { return FWorker == nullptr; });
}

}  // namespace zel
