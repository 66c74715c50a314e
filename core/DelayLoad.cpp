#include "core/DelayLoad.h"

#include <windows.h>

#include <delayimp.h>

#include <cstring>

#include "core/Modules.h"
#include "core/text/Convert.h"
#include "core/win/Module.h"

namespace zel {
namespace {

struct TDelayEntry {
  const char* Dll;
  const char* Function;
  int ArgBytes;
};

// Every function linked through a delay-import library, from cmake/delay/*.def.
const TDelayEntry kDelayEntries[] = {
#include "DelayTable.inc"
};

}  // namespace
}  // namespace zel

extern "C" void ZelStandInCalled() { SetLastError(ERROR_PROC_NOT_FOUND); }

#if defined(__i386__)
// A stdcall function takes its own arguments off the stack, so a stand-in must return with the
// same count of bytes as the function it replaces, or the caller's stack is off from then on.
#define ZEL_STAND_IN(n)                                                                          \
  extern "C" void ZelStandIn##n();                                                               \
  __asm__(".text\n.globl _ZelStandIn" #n "\n_ZelStandIn" #n                                      \
          ":\n  call _ZelStandInCalled\n  xorl %eax, %eax\n  xorl %edx, %edx\n  ret $" #n "\n");
ZEL_STAND_IN(0)
ZEL_STAND_IN(4)
ZEL_STAND_IN(8)
ZEL_STAND_IN(12)
ZEL_STAND_IN(16)
ZEL_STAND_IN(20)
ZEL_STAND_IN(24)
ZEL_STAND_IN(28)
ZEL_STAND_IN(32)
ZEL_STAND_IN(36)
ZEL_STAND_IN(40)
ZEL_STAND_IN(44)
ZEL_STAND_IN(48)
ZEL_STAND_IN(52)
ZEL_STAND_IN(56)
ZEL_STAND_IN(60)
ZEL_STAND_IN(64)
#undef ZEL_STAND_IN
namespace {
void (*const kStandIns[])() = {ZelStandIn0,  ZelStandIn4,  ZelStandIn8,  ZelStandIn12, ZelStandIn16,
                               ZelStandIn20, ZelStandIn24, ZelStandIn28, ZelStandIn32, ZelStandIn36,
                               ZelStandIn40, ZelStandIn44, ZelStandIn48, ZelStandIn52, ZelStandIn56,
                               ZelStandIn60, ZelStandIn64};
void* StandInFor(int argBytes) {
  if (argBytes < 0 || argBytes % 4 != 0) return nullptr;
  const size_t i = static_cast<size_t>(argBytes / 4);
  return i < sizeof(kStandIns) / sizeof(kStandIns[0]) ? reinterpret_cast<void*>(kStandIns[i])
                                                      : nullptr;
}
}  // namespace
#else
// The caller takes the arguments off the stack: one stand-in serves every function.
extern "C" INT_PTR ZelStandInAny() {
  ZelStandInCalled();
  return 0;
}
namespace {
void* StandInFor(int) { return reinterpret_cast<void*>(ZelStandInAny); }
}  // namespace
#endif

namespace zel {

void* LoadDelayedLibrary(const std::string& dll) {
  // The reference is kept for the life of the process, as a static import would keep it.
  TModule module = TModule::LoadFromSystemFolder(AnsiToWide(dll));
  if (!module.IsLoaded()) {
    LogLoadError(AnsiToWide(dll));
    return nullptr;
  }
  return module.Detach();
}

void* MissingFunctionStandIn(const std::string& dll, const std::string& function) {
  for (const TDelayEntry& e : kDelayEntries)
    if (_stricmp(e.Dll, dll.c_str()) == 0 && function == e.Function) return StandInFor(e.ArgBytes);
  return nullptr;
}

void BindDelayLoadedModules() {
  const char* previous = nullptr;
  HMODULE module = nullptr;
  for (const TDelayEntry& e : kDelayEntries) {
    if (previous == nullptr || _stricmp(previous, e.Dll) != 0) {
      previous = e.Dll;
      module = static_cast<HMODULE>(LoadDelayedLibrary(e.Dll));
    }
    if (module != nullptr && GetProcAddress(module, e.Function) == nullptr) {
      SetLastError(ERROR_PROC_NOT_FOUND);
      LogLoadError(AnsiToWide(e.Function));
    }
  }
}

namespace {

FARPROC WINAPI DelayNotify(unsigned note, PDelayLoadInfo info) {
  if (note != dliNotePreLoadLibrary) return nullptr;
  void* module = LoadDelayedLibrary(info->szDll);
  // Null here would send the helper to LoadLibraryA by bare name - the very search this file
  // exists to avoid. The program's own module stands in: it exports nothing, so every function
  // of the missing library goes to the failure hook below.
  if (module == nullptr) module = GetModuleHandleW(nullptr);
  return reinterpret_cast<FARPROC>(module);
}

FARPROC WINAPI DelayFailure(unsigned note, PDelayLoadInfo info) {
  if (note == dliFailLoadLib) return reinterpret_cast<FARPROC>(GetModuleHandleW(nullptr));
  if (note != dliFailGetProc || !info->dlp.fImportByName) return nullptr;
  SetLastError(ERROR_PROC_NOT_FOUND);
  LogLoadError(AnsiToWide(info->dlp.szProcName));
  return reinterpret_cast<FARPROC>(MissingFunctionStandIn(info->szDll, info->dlp.szProcName));
}

}  // namespace
}  // namespace zel

// The delay-load helper of the runtime calls these; defining them here replaces its empty ones.
extern "C" {
PfnDliHook __pfnDliNotifyHook2 = zel::DelayNotify;
PfnDliHook __pfnDliFailureHook2 = zel::DelayFailure;
}
