#include "core/worker/Worker.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace zel {
namespace {

class TProbe : public TWorkerThread {
 public:
  std::vector<DWORD> SyncThreads;
  DWORD ExecuteThread = 0;
  bool Raise = false;
  bool SawStop = false;
  HANDLE Gate = nullptr;

 protected:
  void Execute() override {
    ExecuteThread = GetCurrentThreadId();
    for (int i = 0; i < 3; ++i) Synchronize([this] { SyncThreads.push_back(GetCurrentThreadId()); });
    if (Gate != nullptr) {
      WaitForSingleObject(Gate, INFINITE);
      SawStop = Terminated();
    }
    if (Raise) throw std::runtime_error("step failed");
  }
};

TEST(Worker, RunsSuspendedUntilStartedAndCallsBackOnMainThread) {
  TProbe worker;
  Sleep(50);
  EXPECT_FALSE(worker.Finished()) << "ran before Start";
  DWORD handlerThread = 0;
  worker.OnTerminate = [&](TWorkerThread& w) {
    handlerThread = GetCurrentThreadId();
    EXPECT_TRUE(w.Finished());
  };
  worker.Start();
  WaitForWorker(worker);
  EXPECT_EQ(handlerThread, GetCurrentThreadId());
  EXPECT_NE(worker.ExecuteThread, GetCurrentThreadId());
  ASSERT_EQ(worker.SyncThreads.size(), 3u);
  for (DWORD t : worker.SyncThreads) EXPECT_EQ(t, GetCurrentThreadId());
  EXPECT_TRUE(worker.FatalError.empty());
}

TEST(Worker, ErrorInExecuteIsCaughtAndReported) {
  TProbe worker;
  worker.Raise = true;
  worker.Start();
  WaitForWorker(worker);
  EXPECT_NE(worker.FatalError.find(L"step failed"), std::wstring::npos);
}

TEST(Worker, StopRequestIsSeenByExecute) {
  TProbe worker;
  worker.Gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  worker.Start();
  worker.Terminate();
  SetEvent(worker.Gate);
  WaitForWorker(worker);
  EXPECT_TRUE(worker.SawStop);
  CloseHandle(worker.Gate);
}

TEST(Worker, FreesItselfAfterHandler) {
  static int handled = 0;
  static bool destroyed = false;
  struct TSelfFreeing : TProbe {
    ~TSelfFreeing() override { destroyed = true; }
  };
  auto* worker = new TSelfFreeing;
  worker->FreeOnTerminate = true;
  worker->OnTerminate = [](TWorkerThread&) { ++handled; };
  worker->Start();
  for (int i = 0; i < 200 && !destroyed; ++i) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  EXPECT_EQ(handled, 1);
  EXPECT_TRUE(destroyed);
}

TEST(Worker, NeverStartedWorkerCanBeDestroyed) {
  TProbe* worker = new TProbe;
  delete worker;
  SUCCEED();
}

}  // namespace
}  // namespace zel
