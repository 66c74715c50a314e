#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "core/worker/Worker.h"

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
    for (int i = 0; i < 3; ++i)
      Synchronize([this] { SyncThreads.push_back(GetCurrentThreadId()); });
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

TEST(Worker, StopRequestCutsAPauseShort) {
  struct TPausing : TWorkerThread {
    bool CutShort = false;
    void Execute() override { CutShort = SleepUnlessStopped(20000); }
  } worker;
  worker.Start();
  Sleep(20);
  worker.Terminate();
  WaitForWorker(worker);
  EXPECT_TRUE(worker.CutShort);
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

// Progress as a download reports it: one post per block, far more than a screen can show.
class TProgressWorker : public TWorkerThread {
 public:
  int Blocks = 20000;
  std::vector<int> Seen;    // progress values as the main thread got them
  std::vector<int> Phases;  // what slot 2 showed, in the order shown
  std::vector<int> Order;   // slot of each post run, in run order
  int Runs = 0;

 protected:
  void Execute() override {
    PostCoalesced(2, [this] {
      Phases.push_back(1);
      Order.push_back(2);
    });
    for (int i = 0; i < Blocks; ++i)
      PostCoalesced(1, [this, i] {
        Seen.push_back(i);
        Order.push_back(1);
        ++Runs;
      });
    PostCoalesced(2, [this] {
      Phases.push_back(2);
      Order.push_back(2);
    });
  }
};

TEST(WorkerPost, ProgressNeverWaitsForTheMainThreadAndArrivesCoalesced) {
  TProgressWorker worker;
  bool progressBeforeHandler = false;
  worker.OnTerminate = [&](TWorkerThread&) {
    progressBeforeHandler = !worker.Seen.empty() && worker.Seen.back() == worker.Blocks - 1;
  };
  worker.Start();
  // The main thread pumps nothing meanwhile: a worker that waited for it would never end.
  ASSERT_EQ(WaitForSingleObject(worker.Handle(), 10000), WAIT_OBJECT_0);
  WaitForWorker(worker);
  EXPECT_TRUE(progressBeforeHandler);
  // Everything queued while the main thread was away came as one batch: the latest value of
  // each slot, slots in the order they were first used.
  EXPECT_EQ(worker.Seen, std::vector<int>{worker.Blocks - 1});
  EXPECT_EQ(worker.Phases, std::vector<int>{2});
  EXPECT_EQ(worker.Order, (std::vector<int>{2, 1}));
}

TEST(WorkerPost, ProgressWhileTheMainThreadPumpsStaysInOrderAndEndsOnTheLastValue) {
  struct TPacedWorker : TProgressWorker {
    void Execute() override {
      for (int i = 0; i < Blocks; ++i) {
        PostCoalesced(1, [this, i] {
          Seen.push_back(i);
          ++Runs;
        });
        if (i % 500 == 0) Sleep(1);
      }
    }
  } worker;
  worker.Start();
  WaitForWorker(worker);
  ASSERT_FALSE(worker.Seen.empty());
  EXPECT_EQ(worker.Seen.back(), worker.Blocks - 1);
  EXPECT_TRUE(std::is_sorted(worker.Seen.begin(), worker.Seen.end()));
  EXPECT_LT(worker.Runs, worker.Blocks / 10) << "progress was not coalesced";
}

// A list pass as the scan makes it: a row, then its counts, for many rows. The main thread
// pumps nothing while the worker runs, so everything lands in one batch.
constexpr int kListRows = 300;

TEST(WorkerPost, OrderedRowsAllArriveAndNoCountRunsAheadOfItsRow) {
  struct TListWorker : TWorkerThread {
    std::vector<int> Rows;                 // rows as added on the main thread
    std::vector<std::pair<int, int>> Bad;  // (row a count was meant for, last row present)
    void Execute() override {
      for (int row = 0; row < kListRows; ++row) {
        PostOrdered([this, row] { Rows.push_back(row); });
        for (int n = 1; n <= 5; ++n)
          PostCoalesced(1, [this, row] {
            if (Rows.empty() || Rows.back() != row) Bad.push_back({row, Rows.empty() ? -1 : Rows.back()});
          });
      }
    }
  } worker;
  worker.Start();
  ASSERT_EQ(WaitForSingleObject(worker.Handle(), 10000), WAIT_OBJECT_0);
  WaitForWorker(worker);
  ASSERT_EQ(static_cast<int>(worker.Rows.size()), kListRows);
  EXPECT_TRUE(std::is_sorted(worker.Rows.begin(), worker.Rows.end()));
  EXPECT_TRUE(worker.Bad.empty()) << "a count ran for row " << worker.Bad[0].first << " over row "
                                  << worker.Bad[0].second;
}

// A question the main thread answers later: the worker gets that answer; a stop request ends
// its wait instead, and the answer that comes after it harms nothing.
TEST(WorkerAsk, WaitsForTheAnswerOrAStopWhicheverComesFirst) {
  struct TAsker : TWorkerThread {
    std::vector<TAnswer> Pending;  // the questions the "window" has not answered yet
    int* Out = nullptr;
    void Execute() override {
      *Out = Ask([this](TAnswer done) { Pending.push_back(std::move(done)); }, -1);
    }
  };
  struct {
    const char* Name;
    bool Stop;
    int Expected;
  } cases[] = {{"answered", false, 7}, {"stopped", true, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    int got = -2;
    auto* worker = new TAsker;
    worker->Out = &got;
    TWorkerLink link;
    link.Start(worker);
    PumpMessagesUntil([&] { return !worker->Pending.empty(); });
    TWorkerThread::TAnswer answer = worker->Pending.back();
    // Asked, the worker waits; the main thread goes on meanwhile.
    DWORD settle = GetTickCount() + 50;
    PumpMessagesUntil([&] { return GetTickCount() >= settle; });
    EXPECT_EQ(got, -2);
    if (c.Stop) {
      link.Stop();  // returns although nobody answered
      answer(7);    // too late: the worker is gone
    } else {
      answer(7);
      answer(8);  // a second answer is ignored
      PumpMessagesUntil([&] { return !link.Running(); });
    }
    EXPECT_EQ(got, c.Expected);
    EXPECT_FALSE(link.Running());
  }
}

// A window-like owner of a self-freeing worker that keeps calling into it.
struct TOwner {
  TWorkerLink Link;
  int Calls = 0;
  bool HandlerRan = false;
};

bool GOwnerGone = false;
int GCallsAfterGone = 0;
int GChattyAlive = 0;

class TChattyWorker : public TWorkerThread {
 public:
  explicit TChattyWorker(TOwner& owner) : FOwner(owner) { ++GChattyAlive; }
  ~TChattyWorker() override { --GChattyAlive; }

 protected:
  void Execute() override {
    TOwner* owner = &FOwner;
    for (int i = 0; !Terminated(); ++i) {
      Synchronize([owner] {
        if (GOwnerGone) ++GCallsAfterGone;
        ++owner->Calls;
      });
      PostCoalesced(0, [owner] {
        if (GOwnerGone) ++GCallsAfterGone;
        ++owner->Calls;
      });
      Sleep(i % 3);
    }
    // Late calls of a worker on its way out.
    Synchronize([owner] {
      if (GOwnerGone) ++GCallsAfterGone;
    });
    PostCoalesced(1, [owner] {
      if (GOwnerGone) ++GCallsAfterGone;
    });
  }

 private:
  TOwner& FOwner;
};

TEST(WorkerLink, OwnerGoingAwayStopsItsWorkerAndNothingReachesItAfterwards) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    GOwnerGone = false;
    GCallsAfterGone = 0;
    auto* owner = new TOwner;
    auto* worker = new TChattyWorker(*owner);
    worker->OnTerminate = [owner](TWorkerThread&) { owner->HandlerRan = true; };
    owner->Link.Start(worker);
    // Let the worker get into its stride, a little further each round.
    DWORD until = GetTickCount() + static_cast<DWORD>(round % 5) * 5;
    PumpMessagesUntil([&] { return owner->Calls > 0 && GetTickCount() >= until; });
    EXPECT_FALSE(owner->HandlerRan);
    delete owner;  // the link's destructor stops the worker
    GOwnerGone = true;
    EXPECT_EQ(GChattyAlive, 0) << "the worker outlived its owner";
    // Stray messages would arrive now.
    DWORD settle = GetTickCount() + 30;
    PumpMessagesUntil([&] { return GetTickCount() >= settle; });
    EXPECT_EQ(GCallsAfterGone, 0);
  }
}

TEST(WorkerLink, HandlerRunsWhenTheWorkerEndsOnItsOwn) {
  TOwner owner;
  auto* worker = new TProbe;
  bool handled = false;
  worker->OnTerminate = [&](TWorkerThread&) {
    handled = true;
    EXPECT_FALSE(owner.Link.Running());  // free for the next worker already
  };
  owner.Link.Start(worker);
  EXPECT_TRUE(owner.Link.Running());
  PumpMessagesUntil([&] { return handled; });
  EXPECT_EQ(owner.Link.Worker(), nullptr);
}

TEST(WorkerLink, QuitMetWhileStoppingIsKeptForTheCallersLoop) {
  TOwner owner;
  owner.Link.Start(new TChattyWorker(owner));
  PostQuitMessage(3);
  owner.Link.Stop();
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
}

}  // namespace
}  // namespace zel
