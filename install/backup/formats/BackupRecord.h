#pragma once
// The record a backup keeps in each device folder so that the folder can be put back on the
// device it came from: one section per device that shares the folder. Pure C++: a record is
// read back from a folder anyone may have edited.
#include <string>
#include <vector>

namespace zel {

// File name of the record inside a device folder.
extern const wchar_t kBackupRecordName[];  // "BackupRecord.ini"

struct TBackupRecord {
  std::wstring DeviceUID;
  std::wstring DevName;
  std::wstring HardwareID;  // every id, most specific first, joined by ", "
  std::wstring InfName;     // the INF as the system keeps it (oem12.inf), copied into the folder
  std::wstring DriverVer;   // the INF's DriverVer entry, else the driver key's date and version
  std::wstring Catalog;     // the catalog file copied beside the INF; empty when none was found
  std::wstring Package;     // subfolder holding the whole driver-store package; empty when none
  std::wstring PackageInf;  // the INF's name inside that subfolder
};

// The text of a record file (UTF-16, written with a byte-order mark by the caller). Line breaks
// inside values are replaced by blanks so that a value cannot start a line of its own.
std::wstring BackupRecordText(const std::vector<TBackupRecord>& devices);
// Sections "[Device<n>]" in file order; a section without DeviceUID and HardwareID is dropped.
std::vector<TBackupRecord> ParseBackupRecord(const std::wstring& text);

// "a, b, c" into its parts, trimmed, empty parts dropped.
std::vector<std::wstring> SplitIds(const std::wstring& joined);

// A device present now, as restore sees it.
struct TPresentDevice {
  std::wstring DeviceUID;
  std::vector<std::wstring> HardwareIDs;
};

struct TRestoreMatch {
  int Device = -1;         // index into the present devices; -1 when none is the recorded one
  bool ByUID = false;      // found by its instance id (else by a hardware id)
  std::wstring HardwareID; // the id to install for: recorded and held by that device
};

// The present device a record came from: the one with the recorded DeviceUID, else the first
// one holding a recorded hardware id (the most specific recorded id first). The hardware id to
// install for is always one the record holds, so a package is never bound through an id that
// only the INF names. Instance ids and hardware ids compare without regard to letter case.
TRestoreMatch MatchRecordedDevice(const TBackupRecord& rec,
                                  const std::vector<TPresentDevice>& present);

// "yyyy-mm-dd" from an INF's DriverVer ("mm/dd/yyyy,version", or "m-d-yyyy,version" as a
// driver key gives it); empty when it has no date.
std::wstring DriverVerDate(const std::wstring& driverVer);

}  // namespace zel
