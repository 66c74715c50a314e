/*
 * Runs VerifyPackage against a present device, with the offer check off and the device's installed
 * driver date and version as the baseline for the newer check. The request lists the device's
 * hardware ids first, then its compatible ids, and each id is tried in that order. The first id
 * whose verdict is not NotForDevice decides the outcome, and an Unreadable verdict ends the search
 * at once. A NotSigned verdict can then be turned into Verified when the options allow asking the
 * system's catalog database about the held INF.
 */
#include "install/verify/DeviceCheck.h"

#include "install/backup/formats/BackupRecord.h"
#include "install/backup/formats/InfText.h"
#include "install/verify/SystemCatalog.h"

namespace zel {

const wchar_t kSystemCatalogSigner[] = L"(the system's catalog database)";

TVerifyOutcome VerifyForDevice(const TDrvRec& device, const std::wstring& infPath,
                               const TDeviceCheckOptions& options, std::wstring& hardwareId) {
  TVerifyRequest r;
  r.InfPath = infPath;
  r.DeviceIds = SplitIds(device.HardwareID);
  for (const std::wstring& id : SplitIds(device.CompatibleIDS)) r.DeviceIds.push_back(id);
  r.Target = SystemInfTarget();
  r.CheckOffer = false;
  r.CheckNewer = options.CheckNewer;
  r.InstalledDate = device.DriverDate;
  r.InstalledVersion = device.DriverVersion;
  hardwareId.clear();
  if (!options.OnlyId.empty()) {
    bool own = false;
    // The match ignores case. The list is replaced by OnlyId on the next line, so ownership must
    // be decided first; an id the device lacks is refused without the INF ever being opened.
    for (const std::wstring& id : r.DeviceIds) own = own || SameTextNoCase(id, options.OnlyId);
    r.DeviceIds = {options.OnlyId};
    if (!own) {
      TVerifyOutcome o;
      o.Verdict = TVerifyVerdict::NotForDevice;
      o.Detail = L"the device has no id " + options.OnlyId;
      return o;
    }
  }
  for (const std::wstring& id : r.DeviceIds) {
    r.HardwareId = id;
    TVerifyOutcome o = VerifyPackage(r);
    if (o.Verdict == TVerifyVerdict::Unreadable) return o;
    if (o.Verdict == TVerifyVerdict::NotForDevice) continue;
    // The id is reported for every verdict except NotForDevice, so the caller learns which id a
    // refusal such as NotNewer or FileChanged was about.
    hardwareId = id;
    // Only NotSigned (no catalog named or found) may be upgraded; BadSignature and FileChanged
    // verdicts are returned as they are.
    if (o.Verdict == TVerifyVerdict::NotSigned && options.SystemCatalog && !o.Held.empty()) {
      // o.Held[0] is the INF, held since the checks read it.
      TSystemCatalogAnswer a = SystemCatalogHolds(o.Held[0].Get());
      if (a == TSystemCatalogAnswer::Holds) {
        o.Verdict = TVerifyVerdict::Verified;
        o.Signer = kSystemCatalogSigner;
      } else {
        o.Detail += a == TSystemCatalogAnswer::Unavailable
                        ? L"; the system's catalog database cannot be asked here"
                        : L"; the system's catalog database does not hold it";
      }
    }
    return o;
  }
  // With an empty id list the loop never called VerifyPackage, so the INF was never opened.
  if (r.DeviceIds.empty()) {
    // Still tell a damaged package from one that is not for the device.
    TVerifyOutcome o = VerifyPackage(r);
    if (o.Verdict == TVerifyVerdict::Unreadable) return o;
  }
  TVerifyOutcome none;
  none.Verdict = TVerifyVerdict::NotForDevice;
  none.Detail = L"the INF's models for this system list none of the device's ids";
  return none;
}

}  // namespace zel
