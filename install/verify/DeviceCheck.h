#pragma once
// A package checked against a present device, without an offer: what "zelcli verify" and a
// restore run. The id checked is the device's own first id (hardware ids, then compatible ids)
// that the INF's models for this system list.
#include <string>

#include "devices/DrvRec.h"
#include "install/verify/PackageCheck.h"

namespace zel {

struct TDeviceCheckOptions {
  bool CheckNewer = true;
  // A package without a catalog is looked up in the system's catalog database (a driver that
  // is part of Windows); a file the database holds counts as signed by it.
  bool SystemCatalog = false;
  // Check this id alone (it must still be one of the device's own), not the first that fits.
  std::wstring OnlyId;
};

// HardwareId receives the id checked (empty when the INF lists none of the device's).
TVerifyOutcome VerifyForDevice(const TDrvRec& device, const std::wstring& infPath,
                               const TDeviceCheckOptions& options, std::wstring& hardwareId);

// The signer shown for a package the system's catalog database vouches for.
extern const wchar_t kSystemCatalogSigner[];

}  // namespace zel
