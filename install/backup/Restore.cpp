#include "install/backup/Restore.h"

#include <windows.h>

#include <algorithm>

#include "core/win/File.h"
#include "core/win/FindFile.h"

#include "install/backup/PackageStore.h"
#include "install/backup/formats/BackupRules.h"
#include "install/backup/formats/InfText.h"

namespace zel {
namespace {

// A record is a few lines per device; a huge file in its place is not one.
constexpr uint64_t kMaxBackupRecordBytes = 1u << 20;

std::vector<std::wstring> SubFolders(const std::wstring& dir) {
  std::vector<std::wstring> names;
  for (TFindFile f(JoinPath(dir, L"*")); f.Found(); f.Next())
    if (f.IsFolder() && !f.IsDots()) names.push_back(f.Name());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<TPresentDevice> PresentDevices(const TDrvList& list) {
  std::vector<TPresentDevice> out;
  for (const TDrvRec& d : list) out.push_back({d.DeviceUID, SplitIds(d.HardwareID)});
  return out;
}

// The INF to install from: the whole package when the backup kept it, else the flat copy.
std::wstring PackageInf(const std::wstring& folder, const TBackupRecord& r) {
  if (IsPlainFileName(r.Package) && IsPlainFileName(r.PackageInf)) {
    std::wstring p = JoinPath(JoinPath(folder, r.Package), r.PackageInf);
    if (FileThere(p)) return p;
  }
  if (IsPlainFileName(r.InfName)) {
    std::wstring p = JoinPath(folder, r.InfName);
    if (FileThere(p)) return p;
  }
  return L"";
}

}  // namespace

std::vector<TRestoreItem> PlanRestore(const std::wstring& dir, const TDrvList& present) {
  std::vector<TRestoreItem> items;
  const std::vector<TPresentDevice> devices = PresentDevices(present);
  for (const std::wstring& name : SubFolders(dir)) {
    TRestoreItem base;
    base.Folder = JoinPath(dir, name);
    std::string bytes;
    std::vector<TBackupRecord> records;
    if (ReadWholeFile(JoinPath(base.Folder, kBackupRecordName), kMaxBackupRecordBytes, bytes,
                      FILE_SHARE_READ) == TReadWhole::Ok)
      records = ParseBackupRecord(InfBytesToText(bytes));
    if (records.empty()) {
      items.push_back(base);
      continue;
    }
    for (const TBackupRecord& r : records) {
      TRestoreItem item = base;
      item.Record = r;
      TRestoreMatch m = MatchRecordedDevice(r, devices);
      if (m.Device < 0) {
        item.State = TRestoreItem::NotPresent;
      } else {
        item.PresentUID = devices[static_cast<size_t>(m.Device)].DeviceUID;
        item.ByUID = m.ByUID;
        item.HardwareID = m.HardwareID;
        item.InfPath = PackageInf(item.Folder, r);
        item.State = item.InfPath.empty() ? TRestoreItem::NoInf : TRestoreItem::Ready;
      }
      items.push_back(item);
    }
  }
  return items;
}

void InstallPlanned(std::vector<TRestoreItem>& items, TRestoreInstaller& installer,
                    const std::function<void(const TRestoreItem&)>& onDone) {
  for (TRestoreItem& item : items) {
    if (item.State != TRestoreItem::Ready) continue;
    installer.Install(item);
    item.State = item.Code == 0 ? TRestoreItem::Installed : TRestoreItem::Failed;
    if (onDone) onDone(item);
  }
}


}  // namespace zel
