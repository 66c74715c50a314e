// Forced into GoogleTest and the test programs. GoogleTest's Notification is built on std::mutex
// and std::condition_variable, which the win32 thread model (the one that runs on Windows XP)
// does not have; this one is an event. Everything else in GoogleTest's Windows port uses its
// own critical sections and handles.
#pragma once
#ifdef __cplusplus
#include <windows.h>

namespace testing {
namespace internal {

class Notification {
 public:
  Notification() : FEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Notification() { CloseHandle(FEvent); }
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;
  void Notify() { SetEvent(FEvent); }
  void WaitForNotification() { WaitForSingleObject(FEvent, INFINITE); }

 private:
  HANDLE FEvent;
};

}  // namespace internal
}  // namespace testing

#define GTEST_HAS_NOTIFICATION_ 1
#endif
