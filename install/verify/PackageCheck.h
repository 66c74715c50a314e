#pragma once
// The checks an unpacked driver package must pass before a helper is given it: it is for this
// device, it is the package offered, it is newer than the installed driver, and its catalog is
// signed by someone this machine trusts and vouches for every file. The first failure decides.
//
// The INF, the catalog and every file the INF lists are opened without write sharing, read
// through those handles, and kept open in the outcome: whoever installs holds the outcome until
// the helper has ended, so what was checked is what gets installed.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/win/Handle.h"
#include "install/verify/formats/InfModels.h"

namespace zel {

enum class TVerifyVerdict {
  Verified,
  NotForDevice,
  DiffersFromOffer,
  NotNewer,
  NotSigned,     // no catalog at all
  BadSignature,  // a catalog that is damaged, untrusted or expired without a timestamp
  FileChanged,   // a file whose hash the catalog does not hold
  Unreadable,    // the INF cannot be read (a damaged package)
};

struct TVerifyRequest {
  std::wstring InfPath;                 // full path of the unpacked INF
  std::wstring HardwareId;              // the id the offer names
  std::vector<std::wstring> DeviceIds;  // the device's own hardware and compatible ids
  TInfTarget Target;
  bool CheckOffer = true;  // the INF's DriverVer against the offer's
  std::wstring OfferDate;  // yyyy-mm-dd
  std::wstring OfferVersion;  // empty: the date alone is compared
  bool CheckNewer = true;  // off for --allow-older and for a restore
  std::wstring InstalledDate;  // m-d-yyyy as the driver key holds it; empty: none
  std::wstring InstalledVersion;
};

struct TVerifyOutcome {
  TVerifyVerdict Verdict = TVerifyVerdict::Unreadable;
  std::wstring Signer;  // of a verified package's catalog
  std::wstring Detail;  // what exactly, in English, for the log
  std::vector<THandle> Held;  // the package's files, open against writers
  bool Verified() const { return Verdict == TVerifyVerdict::Verified; }
  // The helper opens the INF for writing to see that it may, and reports a sharing violation
  // while it is held. The INF (always the first file held) is let go just before its helper
  // runs; the catalog and the files it vouches for stay held. Only processes that may write
  // the run's work folder could change it in between: with administrator rights that folder
  // is out of the user's reach.
  void LetGoOfInf() {
    if (!Held.empty()) Held.front() = THandle();
  }
};

using TPackageVerifier = std::function<TVerifyOutcome(const TVerifyRequest&)>;

// The real checks.
TVerifyOutcome VerifyPackage(const TVerifyRequest& request);
// For tests of the engines and windows that are not about verification.
TVerifyOutcome AcceptEveryPackage(const TVerifyRequest& request);

// The result code of a refused device in the installed-device list and the report.
constexpr uint32_t kNotVerifiedCode = 0x20000100u;
// "NOT VERIFIED: " + the reason in fixed English (the service reads it).
std::wstring NotVerifiedText(TVerifyVerdict v);
// The reason alone in English ("not signed").
std::wstring VerdictReason(TVerifyVerdict v);
// The language entry of the reason, shown to the user.
const wchar_t* VerdictTextId(TVerifyVerdict v);

// This system as the INF's model sections see it.
TInfTarget SystemInfTarget();

}  // namespace zel
