#!/usr/bin/env bash
# Fails when a Windows program imports a DLL or a function that Windows XP SP3 does not have,
# statically or through a delay-import library (the delay-load helper would only fail at the
# first call, on the user's machine).
#   check-xp-imports.sh PROGRAM.exe
# The list holds what compilers, runtimes and careless calls are known to pull in; newer API is
# bound at run time by name instead (GetProcAddress), which this check does not see.
set -euo pipefail
exe=$1

vista_functions='
GetTickCount64
InitializeConditionVariable SleepConditionVariableCS SleepConditionVariableSRW
WakeConditionVariable WakeAllConditionVariable
InitializeSRWLock AcquireSRWLockExclusive AcquireSRWLockShared ReleaseSRWLockExclusive
ReleaseSRWLockShared TryAcquireSRWLockExclusive TryAcquireSRWLockShared
InitOnceInitialize InitOnceExecuteOnce InitOnceBeginInitialize InitOnceComplete
InitializeCriticalSectionEx CreateEventExA CreateEventExW CreateMutexExA CreateMutexExW
CreateSemaphoreExA CreateSemaphoreExW CreateWaitableTimerExW
FlsAlloc FlsFree FlsGetValue FlsSetValue
GetFileInformationByHandleEx SetFileInformationByHandle GetFinalPathNameByHandleW
GetFinalPathNameByHandleA CreateSymbolicLinkW CreateSymbolicLinkA CancelIoEx
GetLocaleInfoEx LCMapStringEx CompareStringEx GetUserDefaultLocaleName LocaleNameToLCID
LCIDToLocaleName GetSystemDefaultLocaleName ResolveLocaleName IsValidLocaleName
QueryFullProcessImageNameW QueryFullProcessImageNameA GetErrorMode SetThreadErrorMode
GetSystemTimePreciseAsFileTime GetCurrentProcessorNumber GetThreadId GetProcessId
RegGetValueW RegGetValueA RegDeleteKeyExW RegDeleteKeyExA RegDeleteTreeW RegSetKeyValueW
RegCopyTreeW RegDeleteKeyValueW RegLoadMUIStringW
InterlockedCompareExchange64 SetFileCompletionNotificationModes
GetNamedPipeClientProcessId GetNamedPipeServerProcessId
WerRegisterMemoryBlock Wow64DisableWow64FsRedirection Wow64RevertWow64FsRedirection
SHGetKnownFolderPath SHCreateItemFromParsingName TaskDialog TaskDialogIndirect
ChangeWindowMessageFilter ChangeWindowMessageFilterEx SetProcessDPIAware
'
vista_dlls='bcrypt.dll ncrypt.dll api-ms-win- ext-ms-win- dwmapi.dll propsys.dll ucrtbase.dll vcruntime'

listing=$(python3 "$(dirname "$0")/pecheck.py" imports "$exe")
imports=$(printf '%s\n' "$listing" | awk 'NF == 3 { print "dll " tolower($2); print "fn " $3 }' | sort -u)

bad=()
for f in $vista_functions; do
  if printf '%s\n' "$imports" | grep -qx "fn $f"; then bad+=("$f"); fi
done
for d in $vista_dlls; do
  while read -r hit; do [ -n "$hit" ] && bad+=("${hit#dll }"); done \
    < <(printf '%s\n' "$imports" | grep "^dll $d" || true)
done

if [ ${#bad[@]} -gt 0 ]; then
  echo "$(basename "$exe") imports what Windows XP SP3 lacks: ${bad[*]}"
  exit 1
fi
count=$(printf '%s\n' "$imports" | grep -c '^fn ' || true)
echo "$(basename "$exe"): $count imports, all present on Windows XP SP3"
