#include "install/backup/RestoreHelper.h"

#include <cwchar>

namespace zel {

void THelperRestoreInstaller::Install(TRestoreItem& item) {
  THelperOutcome o = RunHelper(FHelpers, item.HardwareID, item.InfPath, FOptions);
  item.Code = o.Code;
  item.NeedReboot = o.NeedReboot;
  item.Text = o.Refusal.empty() ? o.Text : o.Text + L": " + o.Refusal;
  // The device as the installed-device list keys it: this machine's instance, and the date of
  // the driver put back.
  // The list's reader skips a row with an empty field, so neither may be empty: the rank of a
  // driver put back is unknown (as the enumeration writes it), and a record without a driver
  // date counts from today.
  TDrvRec device;
  device.DeviceUID = item.PresentUID;
  device.nDriverDate = DriverVerDate(item.Record.DriverVer);
  if (device.nDriverDate.empty()) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t date[16];
    swprintf(date, 16, L"%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
    device.nDriverDate = date;
  }
  device.RemDrvRank = L"4294967295";
  RecordHelperOutcome(FInstalled, device, o.Code, o.Text);
}

}  // namespace zel
