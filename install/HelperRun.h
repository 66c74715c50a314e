#pragma once
// The installer helpers (devput32.exe, devput64.exe): written from the program's resources into
// the BinUtils folder, one chosen by the system's bitness, run once per device with its output
// captured, and the outcome recorded in the installed-device list.
//
// This interface is shared with the backup and restore engine: keep it stable (add, do not
// change or remove).
//
// Why the care: the helper runs with administrator rights, with arguments that came from the
// driver service. So it is written and run from the administrators' work folder, never from a
// folder the user owns (Windows looks for its DLLs beside it first); the file is written as a
// new file (a link at its name is removed, never followed), checked against the bytes we wrote
// and held open against writes while it runs; each argument is quoted by the Windows argument
// rules, and an argument that cannot be passed safely fails the device without running
// anything.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "devices/DrvRec.h"
#include "service/RegList.h"

namespace zel {

// Exit codes and outcome codes around a helper run.
constexpr uint32_t kHelperOk = 0;
constexpr uint32_t kHelperNeedReboot = 0x80000000u;  // installed; Windows must restart
constexpr uint32_t kHelperBadParams = 100;           // the helper refused its arguments
constexpr uint32_t kHelperRunFailed = 12345;         // the helper could not be run at all
constexpr uint32_t kInfNotFoundCode = 100;
extern const wchar_t kInfNotFoundText[];  // "INF FILE NOT FOUND"

// The helpers' resource names ("devput32", "devput64"), defined only by the object that carries
// the resources (zel_helper_res): the engine does not link without them.
extern const wchar_t kHelper32Resource[];
extern const wchar_t kHelper64Resource[];

// The bytes of one helper by its resource name (kHelper32Resource, kHelper64Resource). The program reads
// its own RCDATA; tests supply stub helpers here.
using THelperBytesSource = std::function<std::string(const std::wstring& resourceName)>;
// RCDATA of the running program; raises EOSError (ERROR_RESOURCE_NAME_NOT_FOUND) when missing.
std::string HelperBytesFromResources(const std::wstring& resourceName);

struct THelperSet {
  std::wstring Path32;
  std::wstring Path64;
  std::string Bytes32;  // what was written, to check against before each run
  std::string Bytes64;
};

// The folder the helpers are written to and run from: PTmpDir + "BinUtils\", or for a run with
// administrator rights WorkDir + "BinUtils\" (a folder no one else can write).
std::wstring HelperFolder(const TSysVars& vars);
std::wstring HelperFolder(const TSysVars& vars, bool adminRun);
// The helpers' one-run log: they keep it in their current folder, which is their own.
std::wstring HelperLogPath(const TSysVars& vars);
std::wstring HelperLogPath(const TSysVars& vars, bool adminRun);

// Writes both helpers' resources into folder (created with its parents) under the names
// name32 and name64 (plain file names, from the embedded constants), replacing what is there.
// Raises EOSError when a file cannot be written, std::invalid_argument for a name that is not
// a plain file name.
THelperSet WriteHelpers(const std::wstring& folder, const std::wstring& name32,
                        const std::wstring& name64, const THelperBytesSource& source);

// True when Windows itself is 32-bit (a 32-bit program not running under WOW64).
bool SystemIs32Bit();

// One argument quoted by the rules CommandLineToArgvW and the C runtime read back.
std::wstring QuoteArgument(const std::wstring& arg);
// False for text that cannot reach the helper intact: empty, a double quote, a control
// character.
bool IsSafeHelperArgument(const std::wstring& arg);
// "<helper>" "<hardware id>" "<inf path>" [/d]; empty when an argument is not safe.
std::wstring HelperCommandLine(const std::wstring& helperPath, const std::wstring& hardwareId,
                               const std::wstring& infPath, bool debugSwitch);

// "SUCCESS (0)", "ERROR_NO_SUCH_DEVINST (3758096907)", the system text of other codes, or
// "UNKNOWN (n)" when Windows has none.
std::wstring InstallResultText(uint32_t code);

struct THelperOutcome {
  bool Ran = false;          // the helper was started and its exit code read
  uint32_t ExitCode = 0;     // as the helper ended (when Ran)
  uint32_t Code = 0;         // as recorded: 0 for kHelperNeedReboot
  bool NeedReboot = false;
  std::wstring Text;         // InstallResultText(Code)
  std::wstring CommandLine;  // empty when refused
  std::string Output;        // what the helper printed
  std::wstring Refusal;      // why nothing ran; empty when it ran
  bool Success() const { return Ran && Code == kHelperOk; }
};

struct THelperRunOptions {
  bool Use32 = true;         // devput32 (32-bit Windows) or devput64
  bool DebugSwitch = false;  // append " /d"
  // Debug log lines ("  TDrvInstallThread ..." in the program); may be empty.
  std::function<void(const std::wstring&)> Log;
};

// Runs the chosen helper once for one device. Never raises and never ends the helper early:
// the run always goes to its end. The helper's current folder is its own folder (its log file
// lands beside it).
THelperOutcome RunHelper(const THelperSet& helpers, const std::wstring& hardwareId,
                         const std::wstring& infPath, const THelperRunOptions& options);

// The outcome of a device in the installed-device list.
void RecordHelperOutcome(const TRegListEnv& env, const TDrvRec& device, uint32_t code,
                         const std::wstring& text);

}  // namespace zel
