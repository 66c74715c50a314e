/*
 * Checks an unpacked driver package in four steps, returning at the first failure. First, both the
 * INF's models for the target and the device's own ids must contain the requested id. Next,
 * DriverVer must match the offer and must be newer than the installed driver. Last, the catalog
 * the INF names must be well signed and must hold the digests of the INF and of every file the
 * SourceDisksFiles sections list. Each file is opened by OpenHeld and hashed through that same
 * handle via THandleSource, and the handle joins the outcome's Held list: INF first, then catalog,
 * then the listed files.
 */
#include "install/verify/PackageCheck.h"

#include <algorithm>

#include "core/win/CatalogTrust.h"
#include "core/win/File.h"
#include "install/backup/formats/BackupRules.h"
#include "install/formats/SafeNames.h"
#include "install/formats/ZipReader.h"
#include "install/verify/formats/CatalogMembers.h"
#include "install/verify/formats/DriverVer.h"
#include "install/verify/formats/FileHash.h"
#include "install/verify/formats/Sha.h"

namespace zel {
namespace {

// The most bytes ReadWhole may take from the INF; any result other than Ok is reported as
// Unreadable.
constexpr uint64_t kMaxInfSize = 16u * 1024 * 1024;

// Bytes through a handle we hold.
class THandleSource : public TZipSource {
 public:
  explicit THandleSource(HANDLE h) : FHandle(h) {}
  uint64_t Size() override {
    LARGE_INTEGER s{};
    // A failed size query reports 0, so the source then looks empty.
    return GetFileSizeEx(FHandle, &s) ? static_cast<uint64_t>(s.QuadPart) : 0;
  }
  // The offset travels in the OVERLAPPED structure, so each read lands at its own position
  // regardless of the handle's file pointer.
  bool ReadAt(uint64_t offset, void* buffer, size_t size) override {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(offset);
    o.OffsetHigh = static_cast<DWORD>(offset >> 32);
    uint8_t* p = static_cast<uint8_t*>(buffer);
    while (size > 0) {
      // ReadFile takes a DWORD count, so each call asks at most 1 GiB; for example, 3 GiB
      // remaining takes at least three calls.
      DWORD want = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size), got = 0;
      // A zero-byte read means end of file before size bytes arrived, which fails the read, since
      // the contract demands exactly size bytes.
      if (!ReadFile(FHandle, p, want, &got, &o) || got == 0) return false;
      p += got;
      size -= got;
      offset += got;
      o.Offset = static_cast<DWORD>(offset);
      o.OffsetHigh = static_cast<DWORD>(offset >> 32);
    }
    return true;
  }

 private:
  HANDLE FHandle;
};

// Opened for reading only, writers shut out while the handle lives; a link is not followed
// (its own data is read, which then matches no catalog).
THandle OpenHeld(const std::wstring& path) {
  // Sharing only FILE_SHARE_READ lets others read, but not write or delete, while this handle
  // lives, and the open fails if someone already holds write access.
  return THandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

std::wstring FolderOf(const std::wstring& path) {
  // Both separators count; a path with neither yields an empty folder.
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"" : path.substr(0, slash);
}

std::wstring Join(const std::wstring& a, const std::wstring& b) {
  // An empty second part adds no separator, e.g. Join("disk", "") is "disk", while an empty first
  // part gives a leading "\", e.g. Join("", "a.sys") is "\a.sys".
  return b.empty() ? a : a + L"\\" + b;
}

// The files a package lists, each as a path below the INF's folder: the disk's folder
// (SourceDisksNames, fourth field), the file's subfolder (second field), its name. False when
// a name leaves the folder.
bool ListedFiles(const TInfText& inf, const std::wstring& platform,
                 std::vector<std::wstring>& out) {
  auto diskPath = [&](const std::wstring& disk) {
    // The platform-decorated section is searched before the plain one, and the first line whose
    // key names the disk decides, giving an empty path when it has fewer than four fields.
    for (const std::wstring& s : {L"SourceDisksNames." + platform, std::wstring(L"SourceDisksNames")})
      if (const TInfSection* sec = inf.Section(s))
        for (const TInfLine& l : sec->Lines)
          if (SameTextNoCase(l.Key, disk)) {
            std::vector<std::wstring> parts = InfValueParts(l.Value);
            return parts.size() > 3 ? parts[3] : std::wstring();
          }
    return std::wstring();
  };
  // Plain section first, then the platform one; a file listed in both is kept once by the
  // case-insensitive check below.
  for (const std::wstring& s : {std::wstring(L"SourceDisksFiles"), L"SourceDisksFiles." + platform}) {
    const TInfSection* sec = inf.Section(s);
    if (!sec) continue;
    for (const TInfLine& l : sec->Lines) {
      std::vector<std::wstring> parts = InfValueParts(l.Value);
      std::wstring disk = parts.empty() ? L"" : parts[0];
      std::wstring sub = parts.size() > 1 ? parts[1] : L"";
      std::wstring rel = Join(Join(diskPath(disk), sub), StripInfComment(l.Key));
      while (!rel.empty() && (rel[0] == L'\\' || rel[0] == L'/')) rel.erase(0, 1);
      std::wstring norm;
      // A single entry that leaves the folder refuses the whole list.
      if (!NormalizeRelativePath(rel, norm)) return false;
      bool seen = false;
      for (const std::wstring& o : out) seen = seen || SameTextNoCase(o, norm);
      if (!seen) out.push_back(norm);
    }
  }
  return true;
}

// Moves o out, so the outcome keeps the handles already in Held even on refusal, and Signer is
// cleared so no refused package names one.
TVerifyOutcome Refuse(TVerifyOutcome& o, TVerifyVerdict v, const std::wstring& detail) {
  o.Verdict = v;
  o.Detail = detail;
  o.Signer.clear();
  return std::move(o);
}

}  // namespace

TVerifyOutcome VerifyPackage(const TVerifyRequest& r) {
  TVerifyOutcome o;
  THandle infFile = OpenHeld(r.InfPath);
  std::string infBytes;
  if (!infFile.IsValid() || ReadWhole(infFile.Get(), kMaxInfSize, infBytes) != TReadWhole::Ok)
    return Refuse(o, TVerifyVerdict::Unreadable, L"the INF cannot be read: " + r.InfPath);
  THandleSource infSource(infFile.Get());
  // The INF's digests are taken from the same handle its text was read through, before that handle
  // moves into Held.
  TMemberDigests infDigests = MemberDigests(infSource);
  // The INF becomes Held[0], which LetGoOfInf and VerifyForDevice rely on.
  o.Held.push_back(std::move(infFile));
  TInfText inf(InfBytesToText(infBytes));

  // 1. For this device.
  std::vector<std::wstring> models = InfDeviceIds(inf, r.Target);
  // The INF must offer the id for this target, and the device must actually report it; both
  // failures are NotForDevice.
  if (!HasDeviceId(models, r.HardwareId))
    return Refuse(o, TVerifyVerdict::NotForDevice,
                  L"the INF's models for this system do not list " + r.HardwareId);
  if (!HasDeviceId(r.DeviceIds, r.HardwareId))
    return Refuse(o, TVerifyVerdict::NotForDevice, L"the device has no id " + r.HardwareId);

  // 2. The package offered.
  TDriverVer ver;
  bool haveVer = ParseInfDriverVer(StripInfComment(inf.Value(L"Version", L"DriverVer")), ver);
  if (r.CheckOffer) {
    TDriverDate offerDate;
    TDriverVersion offerVersion;
    // A missing or unparsable DriverVer or offer date refuses. With OfferVersion empty, only the
    // dates are compared; otherwise the version must parse and compare equal too.
    if (!haveVer || !ParseDriverDate(r.OfferDate, offerDate) || !(offerDate == ver.Date) ||
        (!r.OfferVersion.empty() &&
         (!ParseDriverVersion(r.OfferVersion, offerVersion) ||
          offerVersion.Compare(ver.Version) != 0)))
      return Refuse(o, TVerifyVerdict::DiffersFromOffer,
                    L"DriverVer \"" + inf.Value(L"Version", L"DriverVer") + L"\", offered " +
                        r.OfferDate + L" " + r.OfferVersion);
  }

  // 3. Newer than the installed driver; an installed date we cannot read gives no ground.
  TDriverVer installed;
  // An unreadable installed date skips the check; an unreadable installed version becomes the
  // empty version, so the dates still decide. An equal DriverVer (Compare returning 0) counts as
  // not newer.
  if (r.CheckNewer && ParseDriverDate(r.InstalledDate, installed.Date)) {
    if (!ParseDriverVersion(r.InstalledVersion, installed.Version)) installed.Version = {};
    if (!haveVer || ver.Compare(installed) <= 0)
      return Refuse(o, TVerifyVerdict::NotNewer,
                    L"DriverVer \"" + inf.Value(L"Version", L"DriverVer") + L"\", installed " +
                        r.InstalledDate + L" " + r.InstalledVersion);
  }

  // 4. Signed, and vouching for every file.
  std::wstring folder = FolderOf(r.InfPath);
  std::wstring platform = r.Target.Arch;
  std::wstring catName = InfCatalogFile(inf, platform);
  // NotSigned covers only a catalog that is not named or not present; one that exists but cannot
  // be read, verified or parsed is BadSignature.
  if (catName.empty()) return Refuse(o, TVerifyVerdict::NotSigned, L"the INF names no catalog");
  THandle catFile = OpenHeld(Join(folder, catName));
  if (!catFile.IsValid())
    return Refuse(o, TVerifyVerdict::NotSigned, L"the catalog " + catName + L" is not in the package");
  std::string catBytes;
  if (ReadWhole(catFile.Get(), kMaxCatalogSize, catBytes) != TReadWhole::Ok)
    return Refuse(o, TVerifyVerdict::BadSignature, L"the catalog cannot be read");
  // The catalog becomes Held[1] before its signature is judged, keeping writers off the file whose
  // bytes are checked.
  o.Held.push_back(std::move(catFile));
  TSignatureCheck sig =
      CheckCatalogSignature(std::vector<unsigned char>(catBytes.begin(), catBytes.end()));
  if (sig.Verdict != TSignatureVerdict::Good)
    return Refuse(o, TVerifyVerdict::BadSignature, catName + L": " + sig.Detail);
  TCatalogList list = ReadCatalogMembers(reinterpret_cast<const uint8_t*>(catBytes.data()),
                                         catBytes.size());
  if (!list.Ok) return Refuse(o, TVerifyVerdict::BadSignature, catName + L": " + list.Error);
  if (!CatalogHasDigest(list, infDigests.Sha1, infDigests.Sha256))
    return Refuse(o, TVerifyVerdict::FileChanged, L"the catalog does not hold the INF's hash");
  std::vector<std::wstring> files;
  // A listed path that leaves the package refuses it before any listed file is opened.
  if (!ListedFiles(inf, platform, files))
    return Refuse(o, TVerifyVerdict::FileChanged, L"a listed file lies outside the package");
  for (const std::wstring& rel : files) {
    THandle f = OpenHeld(Join(folder, rel));
    // A listed file that cannot be opened counts as changed, not as unsigned.
    if (!f.IsValid()) return Refuse(o, TVerifyVerdict::FileChanged, rel + L" is missing");
    THandleSource src(f.Get());
    TMemberDigests d = MemberDigests(src);
    // A file whose digests could not be read is refused as well as one whose digests the catalog
    // lacks.
    if (!d.Read || !CatalogHasDigest(list, d.Sha1, d.Sha256))
      return Refuse(o, TVerifyVerdict::FileChanged, L"the catalog does not hold the hash of " + rel);
    o.Held.push_back(std::move(f));
  }
  o.Verdict = TVerifyVerdict::Verified;
  o.Signer = sig.Signer;
  return o;
}

// Opens nothing, so Held stays empty and Signer blank.
TVerifyOutcome AcceptEveryPackage(const TVerifyRequest&) {
  TVerifyOutcome o;
  o.Verdict = TVerifyVerdict::Verified;
  return o;
}

std::wstring VerdictReason(TVerifyVerdict v) {
  switch (v) {
    case TVerifyVerdict::Verified: return L"verified";
    case TVerifyVerdict::NotForDevice: return L"not for this device";
    case TVerifyVerdict::DiffersFromOffer: return L"differs from the offer";
    case TVerifyVerdict::NotNewer: return L"not newer than installed";
    case TVerifyVerdict::NotSigned: return L"not signed";
    case TVerifyVerdict::BadSignature: return L"bad signature";
    case TVerifyVerdict::FileChanged: return L"file changed after signing";
    // A package whose INF cannot be read shows nothing it is for.
    case TVerifyVerdict::Unreadable: return L"not for this device";
  }
  // Reached only for a value outside the enumerators.
  return L"";
}

std::wstring NotVerifiedText(TVerifyVerdict v) { return L"NOT VERIFIED: " + VerdictReason(v); }

const wchar_t* VerdictTextId(TVerifyVerdict v) {
  switch (v) {
    // Verified has no reason to show; Unreadable shares NotForDevice's entry, matching
    // VerdictReason.
    case TVerifyVerdict::Verified: return L"";
    case TVerifyVerdict::NotForDevice:
    case TVerifyVerdict::Unreadable: return L"strrsNotVerifiedNotForDevice";
    case TVerifyVerdict::DiffersFromOffer: return L"strrsNotVerifiedDiffersFromOffer";
    case TVerifyVerdict::NotNewer: return L"strrsNotVerifiedNotNewer";
    case TVerifyVerdict::NotSigned: return L"strrsNotVerifiedNotSigned";
    case TVerifyVerdict::BadSignature: return L"strrsNotVerifiedBadSignature";
    case TVerifyVerdict::FileChanged: return L"strrsNotVerifiedFileChanged";
  }
  return L"";
}

TInfTarget SystemInfTarget() {
  TInfTarget t;
  SYSTEM_INFO si{};
  GetNativeSystemInfo(&si);
  std::wstring arch = InfPlatformOf(si.wProcessorArchitecture);
  // An architecture InfPlatformOf does not name falls back to x86.
  t.Arch = arch.empty() ? L"x86" : arch;
  OSVERSIONINFOEXW v{};
  v.dwOSVersionInfoSize = sizeof v;
  // When GetVersionExW fails, the version fields stay as TInfTarget constructs them.
  if (GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&v))) {
    t.Major = v.dwMajorVersion;
    t.Minor = v.dwMinorVersion;
    t.Build = v.dwBuildNumber;
    t.ProductType = v.wProductType;
  }
  return t;
}

}  // namespace zel
