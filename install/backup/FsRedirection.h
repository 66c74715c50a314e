#pragma once
// A 32-bit program on 64-bit Windows sees SysWOW64 where it names System32, so the drivers of
// the running system are invisible to it. This owner turns the file-system redirection off for
// the calling thread and back on when it goes. Nothing happens on 32-bit Windows, on Windows XP
// 32-bit (the functions do not exist there; they are bound by name) or in a 64-bit process.
//
// While it is off, the thread must not load a module: the loader would then find the 64-bit
// one. Gather what needs the shell or the spooler before turning it off.
namespace zel {

class TFsRedirectionOff {
 public:
  TFsRedirectionOff();
  ~TFsRedirectionOff();
  TFsRedirectionOff(const TFsRedirectionOff&) = delete;
  TFsRedirectionOff& operator=(const TFsRedirectionOff&) = delete;

  // True when redirection was on and is now off for this thread.
  bool Active() const { return FActive; }

 private:
  void* FOldValue = nullptr;
  bool FActive = false;
};

// True for a 32-bit process on 64-bit Windows (IsWow64Process bound by name).
bool IsWow64();

// The processor architecture of the system (PROCESSOR_ARCHITECTURE_*), not of this process.
unsigned short NativeArchitecture();

}  // namespace zel
