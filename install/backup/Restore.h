#pragma once
// Putting a backup back: each device folder's record names the devices its package came from;
// the package is installed only for those of them that are present now, through the hardware
// id the record holds.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "devices/DrvRec.h"
#include "install/backup/formats/BackupRecord.h"

namespace zel {

struct TRestoreItem {
  enum TState {
    NoRecord,    // a folder without a record (an older backup, or a device without a driver)
    NotPresent,  // the recorded device is not on this machine now
    NoInf,       // the record's INF is not in the folder
    Ready,       // to install
    Installed,
    Failed,
  };
  std::wstring Folder;  // full path of the device folder
  TBackupRecord Record;
  TState State = NoRecord;
  std::wstring PresentUID;  // the present device found for the record
  bool ByUID = false;
  std::wstring HardwareID;  // what the package is installed for
  std::wstring InfPath;     // the package's INF: the driver-store copy, else the flat one
  uint32_t Code = 0;        // the helper's result
  std::wstring Text;        // its result text
  bool NeedReboot = false;
};

// One item per record of every device folder below dir (folders in name order), and one
// NoRecord item per folder without a record. present: the devices of this machine now.
std::vector<TRestoreItem> PlanRestore(const std::wstring& dir, const TDrvList& present);

// "Install this INF for this hardware id": the installer helper as the install engine runs it.
class TRestoreInstaller {
 public:
  virtual ~TRestoreInstaller() = default;
  // Fills Code, Text and NeedReboot of the item from the helper's run (and records the
  // outcome where the install engine records its own).
  virtual void Install(TRestoreItem& item) = 0;
};

// Installs every Ready item, in order; onDone is told after each one. Items in other states
// are left as they are.
void InstallPlanned(std::vector<TRestoreItem>& items, TRestoreInstaller& installer,
                    const std::function<void(const TRestoreItem&)>& onDone = nullptr);


}  // namespace zel
