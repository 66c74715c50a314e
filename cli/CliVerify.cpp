// "verify --device UID PATH [--allow-older]": checks a driver package (a folder, or a .zip
// unpacked for the check) against a present device, as an install would before its helper
// runs: the INF is for the device, newer than its driver, and signed. Prints the verdict and
// the signer; runs nothing.
#include <windows.h>

#include "cli/CliCommands.h"
#include "cli/CliMachine.h"
#include "core/FileUtil.h"
#include "core/win/Error.h"
#include "core/win/FindFile.h"
#include "devices/DevEnum.h"
#include "install/InstallFiles.h"
#include "install/verify/DeviceCheck.h"

namespace zel::cli {
namespace {

// The INF files of a package, in its folder and below (a package may keep them in a subfolder).
void FindInfs(const std::wstring& folder, int depth, std::vector<std::wstring>& out) {
  for (TFindFile find(folder + L"\\*"); find.Found(); find.Next()) {
    const WIN32_FIND_DATAW& fd = find.Data();
    std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (depth < 4) FindInfs(folder + L"\\" + name, depth + 1, out);
    } else if (name.size() > 4 && _wcsicmp(name.c_str() + name.size() - 4, L".inf") == 0) {
      out.push_back(folder + L"\\" + name);
    }
  }
}

// Unpacks an archive into a new folder of its own; false (with why) when it cannot be read.
bool Unpack(const std::wstring& archive, const std::wstring& folder, std::wstring& why) {
  try {
    THandle file = OpenLocked(archive);
    if (!file.IsValid()) RaiseLastOSError(L"CreateFileW");
    TFileZipSource source(file.Get());
    TZipReader reader;
    reader.Load(source);
    TFolderZipSink sink(folder);
    reader.ExtractAll(sink);
    return true;
  } catch (const EOSError& e) {
    why = e.Text();
  } catch (const std::exception& e) {
    why = ExceptionText(e);
  }
  return false;
}

}  // namespace

int RunVerify(const TParsedArgs& args) {
  std::vector<std::wstring> uids = args.Values(L"--device");
  std::wstring path = args.Positional();
  if (uids.size() != 1 || path.empty()) {
    Err(L"zelcli: verify needs one --device DEVICEUID and the package (a folder or a .zip)\r\n");
    return kExitUsage;
  }
  TCliMachine m;
  PrepareMachine(m, args);
  TDrvList devices;
  TGUIDList classes;
  if (!TakeInventory(devices, classes)) return kExitLocalFailure;
  int index = FindDrvIndex(devices, uids[0]);
  if (index < 1) {
    Err(L"zelcli: no present device has the id " + uids[0] + L"\r\n");
    return kExitUsage;
  }
  const TDrvRec& device = devices[index];

  DWORD attr = GetFileAttributesW(path.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES) {
    Err(L"zelcli: " + path + L" cannot be read\r\n");
    return kExitLocalFailure;
  }
  std::wstring folder = path;
  std::wstring unpacked;
  if (!(attr & FILE_ATTRIBUTE_DIRECTORY)) {
    std::wstring tmp = m.Vars.PTmpDir + L"verify";
    ForceDirectories(tmp);
    unpacked = tmp + L"\\" + std::to_wstring(GetCurrentProcessId()) + L"-" +
               std::to_wstring(GetTickCount());
    std::wstring why;
    if (!ForceDirectories(unpacked) || !Unpack(path, unpacked, why)) {
      DeleteInside(tmp, unpacked);
      Err(L"zelcli: the package " + path + L" cannot be unpacked: " + why + L"\r\n");
      return kExitLocalFailure;
    }
    folder = unpacked;
  }
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  std::vector<std::wstring> infs;
  FindInfs(folder, 0, infs);

  TDeviceCheckOptions options;
  options.CheckNewer = !args.Has(L"--allow-older");
  // One verdict for the package: its INF that is for the device decides; without one, the
  // package is not for it.
  int code = kExitLocalFailure;
  std::wstring verdict = L"the package holds no INF file", signer, inf, hwid, detail;
  bool decided = false;
  for (const std::wstring& candidate : infs) {
    std::wstring id;
    TVerifyOutcome o = VerifyForDevice(device, candidate, options, id);
    if (o.Verdict == TVerifyVerdict::NotForDevice || o.Verdict == TVerifyVerdict::Unreadable) {
      if (!decided) {
        bool damaged = o.Verdict == TVerifyVerdict::Unreadable;
        code = damaged ? kExitLocalFailure : kExitSomeFailed;
        verdict = damaged ? L"the INF cannot be read" : NotVerifiedText(o.Verdict);
        inf = candidate;
        detail = o.Detail;
      }
      continue;
    }
    decided = true;
    inf = candidate;
    hwid = id;
    detail = o.Detail;
    signer = o.Signer;
    code = o.Verified() ? kExitOk : kExitSomeFailed;
    verdict = o.Verified() ? L"VERIFIED" : NotVerifiedText(o.Verdict);
    break;
  }
  Out(L"device " + device.DeviceUID + L"  " + device.DevName + L"\r\n");
  if (!inf.empty()) Out(L"INF " + inf.substr(folder.size() + 1) + L"\r\n");
  if (!hwid.empty()) Out(L"hardware id " + hwid + L"\r\n");
  Out(verdict + L"\r\n");
  if (code == kExitOk) Out(L"signer: " + signer + L"\r\n");
  else if (!detail.empty()) Out(L"(" + detail + L")\r\n");
  if (!unpacked.empty()) DeleteInside(m.Vars.PTmpDir + L"verify", unpacked);
  return code;
}

}  // namespace zel::cli
