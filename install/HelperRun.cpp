#include "install/HelperRun.h"

#include <stdexcept>

#include "core/FileUtil.h"
#include "core/Resources.h"
#include "core/win/Error.h"
#include "core/win/File.h"
#include "core/win/Handle.h"
#include "core/win/Module.h"
#include "core/win/Process.h"
#include "core/win/SafeFile.h"
#include "core/text/Convert.h"

namespace zel {

const wchar_t kInfNotFoundText[] = L"INF FILE NOT FOUND";

namespace {

bool IsPlainFileName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  for (wchar_t c : name)
    if (c < 32 || wcschr(L"\\/:*?\"<>|", c) != nullptr) return false;
  return true;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  // Whatever is at the name goes first, a link as itself: a new file is never someone else's.
  DeleteNoFollow(path);
  THandle f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!f.IsValid()) RaiseLastOSError(L"CreateFileW");
  DWORD written = 0;
  if (!bytes.empty() &&
      (!WriteFile(f.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
       written != bytes.size()))
    RaiseLastOSError(L"WriteFile");
}

std::wstring WriteOne(const std::wstring& folder, const std::wstring& name,
                      const std::string& bytes) {
  std::wstring path = folder;
  if (path.empty() || path.back() != L'\\') path += L'\\';
  path += name;
  WriteBytes(path, bytes);
  return path;
}

// Opens the helper for reading and denies writers and deleters as long as the handle lives;
// true when its content is exactly the expected bytes.
bool OpenAndCheck(const std::wstring& path, const std::string& expected, THandle& holder) {
  holder.Attach(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!holder.IsValid()) return false;
  // A second name elsewhere would let whoever holds it see (not change) the file; a link would
  // be run as what it points at.
  THandleFacts facts;
  if (!ReadHandleFacts(holder.Get(), path, facts) || IsReparse(path, facts) || facts.Links != 1)
    return false;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(holder.Get(), &size) ||
      static_cast<uint64_t>(size.QuadPart) != expected.size())
    return false;
  // Nothing beyond the helper we wrote is of interest: a longer file is not it.
  std::string bytes;
  return ReadWhole(holder.Get(), expected.size(), bytes) == TReadWhole::Ok && bytes == expected;
}

}  // namespace

std::string HelperBytesFromResources(const std::wstring& resourceName) {
  auto data = ReadRcData(nullptr, resourceName);
  if (!data) RaiseOSError(L"FindResourceW", ERROR_RESOURCE_NAME_NOT_FOUND);
  return *data;
}

std::wstring HelperFolder(const TSysVars& vars) { return vars.PTmpDir + L"BinUtils\\"; }

std::wstring HelperFolder(const TSysVars& vars, bool adminRun) {
  return adminRun ? vars.WorkDir + L"BinUtils\\" : HelperFolder(vars);
}

std::wstring HelperLogPath(const TSysVars& vars) { return HelperFolder(vars) + L"devput_32_64.log"; }

std::wstring HelperLogPath(const TSysVars& vars, bool adminRun) {
  return HelperFolder(vars, adminRun) + L"devput_32_64.log";
}

THelperSet WriteHelpers(const std::wstring& folder, const std::wstring& name32,
                        const std::wstring& name64, const THelperBytesSource& source) {
  if (!IsPlainFileName(name32) || !IsPlainFileName(name64))
    throw std::invalid_argument("helper names must be plain file names");
  if (!ForceDirectories(folder)) RaiseLastOSError(L"CreateDirectoryW");
  THelperSet set;
  set.Bytes32 = source(kHelper32Resource);
  set.Bytes64 = source(kHelper64Resource);
  set.Path32 = WriteOne(folder, name32, set.Bytes32);
  set.Path64 = WriteOne(folder, name64, set.Bytes64);
  return set;
}

bool SystemIs32Bit() {
  if (sizeof(void*) == 8) return false;
  using TIsWow64 = BOOL(WINAPI*)(HANDLE, PBOOL);
  // Bound by name: the first release of XP lacks it (and is 32-bit).
  auto isWow64 = KernelEntry<TIsWow64>("IsWow64Process");
  BOOL wow = FALSE;
  if (isWow64 == nullptr || !isWow64(GetCurrentProcess(), &wow)) return true;
  return !wow;
}

std::wstring QuoteArgument(const std::wstring& arg) {
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    backslashes = 0;
    out += c;
  }
  // Backslashes before the closing quote would escape it.
  out.append(backslashes * 2, L'\\');
  out += L'"';
  return out;
}

bool IsSafeHelperArgument(const std::wstring& arg) {
  if (arg.empty()) return false;
  for (wchar_t c : arg)
    if (c < 32 || c == 127 || c == L'"') return false;
  return true;
}

std::wstring HelperCommandLine(const std::wstring& helperPath, const std::wstring& hardwareId,
                               const std::wstring& infPath, bool debugSwitch) {
  if (!IsSafeHelperArgument(hardwareId) || !IsSafeHelperArgument(infPath) ||
      !IsSafeHelperArgument(helperPath))
    return L"";
  std::wstring cmd = QuoteArgument(helperPath) + L" " + QuoteArgument(hardwareId) + L" " +
                     QuoteArgument(infPath);
  if (debugSwitch) cmd += L" /d";
  return cmd;
}

std::wstring InstallResultText(uint32_t code) {
  const wchar_t* word = nullptr;
  switch (code) {
    case 0: word = L"SUCCESS"; break;
    case 2: word = L"ERROR_FILE_NOT_FOUND"; break;
    case 100: word = L"ERROR_INS_UTIL_PARAMS"; break;
    case 1004: word = L"ERROR_INVALID_FLAGS"; break;
    case 12345: word = L"ERROR_INS_UTIL_RUN_FAILED"; break;
    case 0xE000020Bu: word = L"ERROR_NO_SUCH_DEVINST"; break;
    case 0xE0000235u: word = L"ERROR_IN_WOW64"; break;
    default: break;
  }
  std::wstring text = word != nullptr ? word : SysErrorText(code);
  if (text.empty()) text = L"UNKNOWN";
  return text + L" (" + std::to_wstring(code) + L")";
}

THelperOutcome RunHelper(const THelperSet& helpers, const std::wstring& hardwareId,
                         const std::wstring& infPath, const THelperRunOptions& options) {
  auto log = [&](const std::wstring& line) {
    if (options.Log) options.Log(line);
  };
  THelperOutcome o;
  const std::wstring& path = options.Use32 ? helpers.Path32 : helpers.Path64;
  const std::string& bytes = options.Use32 ? helpers.Bytes32 : helpers.Bytes64;
  auto refuse = [&](uint32_t code, const std::wstring& why) {
    o.Code = code;
    o.Text = InstallResultText(code);
    o.Refusal = why;
    log(L"Helper not run: " + why);
    return o;
  };

  o.CommandLine = HelperCommandLine(path, hardwareId, infPath, options.DebugSwitch);
  if (o.CommandLine.empty())
    return refuse(kHelperBadParams,
                  L"an argument holds a quote or a control character: " + hardwareId + L" | " +
                      infPath);
  log(L"Driver install cmd: " + o.CommandLine);

  // Someone may have replaced the file since it was written: it is run only while it holds
  // our bytes, and nobody can write it until the run is over.
  THandle holder;
  if (!OpenAndCheck(path, bytes, holder)) {
    holder.Close();
    try {
      WriteOne(path.substr(0, path.find_last_of(L'\\')), path.substr(path.find_last_of(L'\\') + 1),
               bytes);
    } catch (const EOSError& e) {
      log(L"Helper rewrite failed: " + e.Text());
    }
    if (!OpenAndCheck(path, bytes, holder))
      return refuse(kHelperRunFailed, L"the helper on disk is not the one written: " + path);
  }

  TRunOptions run;
  run.CommandLine = o.CommandLine;
  run.CurrentDir = path.substr(0, path.find_last_of(L'\\'));
  // The compatibility layer is the child's alone; our own environment stays as it is.
  run.ExtraEnv = {{L"__COMPAT_LAYER", L"VISTARTM"}};
  log(L"Exec process " + o.CommandLine);
  TRunResult r = RunCaptured(run);
  o.Output = r.Output;
  if (!r.Started) {
    log(L"Exec start failed: " + SysErrorText(r.StartError) + L" (" +
        std::to_wstring(r.StartError) + L")");
    return refuse(kHelperRunFailed, L"the helper could not be started");
  }
  if (!r.ExitCodeRead) return refuse(kHelperRunFailed, L"the helper's exit code is unknown");
  o.Ran = true;
  o.ExitCode = r.ExitCode;
  log(L"Exec return code: " + std::to_wstring(r.ExitCode));
  if (!r.Output.empty()) log(L"Exec stdout: \r\n" + OemToWide(r.Output));
  o.NeedReboot = r.ExitCode == kHelperNeedReboot;
  o.Code = o.NeedReboot ? kHelperOk : r.ExitCode;
  o.Text = InstallResultText(o.Code);
  return o;
}

void RecordHelperOutcome(const TRegListEnv& env, const TDrvRec& device, uint32_t code,
                         const std::wstring& text) {
  RegList1_AddUniqItem(env, device.DeviceUID, device.nDriverDate, device.RemDrvRank, code, text);
}

}  // namespace zel
