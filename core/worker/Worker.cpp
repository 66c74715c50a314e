#include "core/worker/Worker.h"

#include <exception>

#include "core/DebugLog.h"
#include "core/Messages.h"
#include "core/text/Convert.h"
#include "core/win/Error.h"

namespace zel {
namespace {


struct TSyncCall {
  const std::function<void()>* Fn;
  std::exception_ptr Error;
};

DWORD GMainThreadId = 0;
HWND GWindow = nullptr;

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
      try {
        (*call->Fn)();
      } catch (...) {
        call->Error = std::current_exception();
      }
      return 0;
    }
    case kMsgTerminated:
      reinterpret_cast<TWorkerThread*>(lp)->DoTerminate();
      return 0;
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
  DWORD id = 0;
  FThread.Attach(CreateThread(nullptr, 0, ThreadProc, this, CREATE_SUSPENDED, &id));
  if (!FThread.IsValid()) RaiseLastOSError(L"CreateThread");
}

TWorkerThread::~TWorkerThread() {
  // A worker that was never started still owns a suspended thread: let it run out empty.
  if (!FStarted && FThread.IsValid()) {
    FAbandoned = true;
    FStarted = true;
    ResumeThread(FThread.Get());
    WaitForSingleObject(FThread.Get(), INFINITE);
  }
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
  } catch (const EOSError& e) {
    self->FatalError = e.Text();
  } catch (const std::exception& e) {
    self->FatalError = Utf8ToWide(e.what());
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
  if (OnTerminate) OnTerminate(*this);
  if (FreeOnTerminate) delete this;
}

void TWorkerThread::Synchronize(const std::function<void()>& fn) {
  if (TMainThread::IsMainThread()) {
    fn();
    return;
  }
  TSyncCall call{&fn, nullptr};
  SendMessageW(GWindow, kMsgSynchronize, 0, reinterpret_cast<LPARAM>(&call));
  if (call.Error) std::rethrow_exception(call.Error);
}

void WaitForWorker(TWorkerThread& worker) {
  bool handled = false;
  TWorkerThread::TTerminateHandler previous = worker.OnTerminate;
  worker.OnTerminate = [&handled, previous](TWorkerThread& w) {
    if (previous) previous(w);
    handled = true;
  };
  while (!handled) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

}  // namespace zel
