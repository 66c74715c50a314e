#pragma once
// The backup worker: copies the driver files each device of the device list uses into a folder
// per device below the chosen folder, with what a restore needs to put them back (a record of
// the device, the INF's catalog, the driver-store package).
#include <map>
#include <functional>
#include <string>
#include <vector>

#include "core/SysVars.h"
#include "core/worker/Worker.h"
#include "devices/DrvRec.h"
#include "install/backup/formats/BackupRecord.h"
#include "install/backup/formats/BackupRules.h"

namespace zel {

// The backup page as the worker sees it. Both run on the main thread, posted by the worker in
// order (one post per device: every device shows).
class TBackupView {
 public:
  virtual ~TBackupView() = default;
  // Gauge to 0, current device text empty.
  virtual void ResetBackupProgress() = 0;
  // Gauge maximum and position, name of the device being backed up.
  virtual void ShowBackupProgress(int max, int pos, const std::wstring& devName) = 0;
};

struct TBackupEnv {
  const TDrvList* DrvList = nullptr;  // read while the worker runs; must not change meanwhile
  const TSysVars* Vars = nullptr;     // WinDir and SysDir
  // The folders behind the directory ids; gathered from the system when not given (tests
  // pass their own).
  const TDirIdEnv* DirIds = nullptr;
  // Called on the worker as each device is begun, with its position among those done (tests:
  // a stop or a failure at a given device).
  std::function<void(int pos)> OnDevice;
};

enum class TBackupOutcome { NotRun, Completed, Stopped, Failed };

// What became of one device.
struct TBackupDeviceResult {
  enum TKind { NoDriver, InfMissing, NoFiles, FilesCopied, NotWritten };
  int Index = 0;  // position in the device list
  std::wstring DevName;
  std::wstring Folder;
  TKind Kind = NoDriver;
  int Files = 0;         // files copied besides the INF (catalog and package included)
  int FailedCopies = 0;  // files found that could not be copied
};

class TBackupThread : public TWorkerThread {
 public:
  TBackupThread(TBackupEnv env, TBackupView& view);

  // Set by the creator before Start.
  std::wstring FSaveDir;      // the folder the user chose
  void* FRootNode = nullptr;  // the window's device tree root; the worker does not use it

  // Progress.
  std::wstring FCurDevName;
  int FCurDevNum = 0;

  // Outcome, read by the termination handler.
  TBackupOutcome Outcome = TBackupOutcome::NotRun;
  std::wstring ErrMsg;  // why a run failed
  std::vector<TBackupDeviceResult> Results;

  // The steps of a run; public so that a test can run them on its own thread of control.
  void BackupAll(const std::wstring& dir);
  void BackupDevice(int index, const std::wstring& dir);

 protected:
  void Execute() override;

 private:
  void ResetBackupProgress();
  void ShowBackupProgress();
  void CopyPackageExtras(const TDrvRec& dev, const std::wstring& folder, const TInfText& inf,
                         TBackupDeviceResult& result, TBackupRecord& record);
  void WriteRecord(const std::wstring& folder, const TBackupRecord& record);
  bool Stop();

  TBackupEnv FEnv;
  TBackupView& FView;
  TDirIdEnv FDirIds;
  std::wstring FPlatform;  // INF platform suffix of the system: "amd64", "x86", ...
  bool FStopped = false;
  class TDriverStore* FStore = nullptr;
  std::map<std::wstring, bool> FSourceThere;  // searched places (lower case): file there?
  // Records written so far per device folder (devices of one name share a folder).
  std::vector<std::pair<std::wstring, std::vector<TBackupRecord>>> FRecords;
};

const wchar_t* BackupOutcomeText(TBackupOutcome outcome);

}  // namespace zel
