/*
 * Keeps each hidden offer as a settings marker named "hiddenoffer_" plus the device UID. The
 * marker's text is the date, a tab, the version, a tab and the device name. IsHidden matches only
 * the leading date-and-version key, so a renamed device still counts as hidden, while another date
 * or version does not. Hide writes the marker and then rereads it through IsHidden, and List
 * parses every marker with the prefix back into records.
 */
#include "scan/HiddenOffers.h"

namespace zel {
namespace {

const wchar_t kPrefix[] = L"hiddenoffer_";
const wchar_t kSep = L'\t';

// Every character below 0x20, tab included, becomes a space, so no field can hold the separator:
// "a\tb" is stored as "a b".
std::wstring Clean(const std::wstring& field) {
  std::wstring out = field;
  for (wchar_t& c : out)
    if (c < 0x20) c = L' ';
  return out;
}

// The part the comparison keys on: the offer itself, not its display name.
std::wstring OfferKey(const std::wstring& date, const std::wstring& version) {
  return Clean(date) + kSep + Clean(version);
}

}  // namespace

std::wstring HiddenOfferText(const std::wstring& date, const std::wstring& version,
                             const std::wstring& devName) {
  return OfferKey(date, version) + kSep + Clean(devName);
}

THiddenOffer ParseHiddenOfferText(const std::wstring& deviceUID, const std::wstring& text) {
  THiddenOffer offer;
  offer.DeviceUID = deviceUID;
  size_t first = text.find(kSep);
  // Text without a tab is taken whole as the date; Version and DevName stay empty.
  if (first == std::wstring::npos) {
    offer.Date = text;
    return offer;
  }
  offer.Date = text.substr(0, first);
  size_t second = text.find(kSep, first + 1);
  // The version runs to the second tab or to the end: "2020-01-02\t1.0\tDisk" gives Date
  // "2020-01-02", Version "1.0" and DevName "Disk".
  offer.Version = text.substr(
      first + 1, second == std::wstring::npos ? std::wstring::npos : second - first - 1);
  if (second != std::wstring::npos) offer.DevName = text.substr(second + 1);
  return offer;
}

bool THiddenOffers::IsHidden(const TDrvRec& rec) const {
  if (rec.DeviceUID.empty() || !HasOffer(rec)) return false;
  const std::wstring stored = FStore.ReadFlagStr(kPrefix + rec.DeviceUID);
  const std::wstring key = OfferKey(rec.nDriverDate, rec.nDriverVersion);
  // The key must end where the stored text ends or where a tab follows. A stored "d\t1.0.1\tx"
  // does not hide version "1.0", because the key "d\t1.0" is followed by '.'.
  return stored.size() >= key.size() && stored.compare(0, key.size(), key) == 0 &&
         (stored.size() == key.size() || stored[key.size()] == kSep);
}

bool THiddenOffers::Hide(const TDrvRec& rec) const {
  if (rec.DeviceUID.empty() || !HasOffer(rec)) return false;
  FStore.WriteFlagStr(kPrefix + rec.DeviceUID,
                      HiddenOfferText(rec.nDriverDate, rec.nDriverVersion, rec.DevName));
  // Success is judged by reading the marker back, not by the write.
  return IsHidden(rec);
}

bool THiddenOffers::Unhide(const std::wstring& deviceUID) const {
  return !deviceUID.empty() && FStore.DeleteFlag(kPrefix + deviceUID);
}

int THiddenOffers::UnhideAll() const {
  int count = 0;
  // Only deletions that succeed are counted.
  for (const std::wstring& name : FStore.FlagNames(kPrefix))
    if (FStore.DeleteFlag(name)) ++count;
  return count;
}

std::vector<THiddenOffer> THiddenOffers::List() const {
  std::vector<THiddenOffer> offers;
  const size_t prefixLen = std::wstring(kPrefix).size();
  for (const std::wstring& name : FStore.FlagNames(kPrefix))
    offers.push_back(ParseHiddenOfferText(name.substr(prefixLen), FStore.ReadFlagStr(name)));
  return offers;
}

int MarkHiddenOffers(TDrvList& list, const THiddenOffers& hidden) {
  int count = 0;
  for (TDrvRec& rec : list) {
    // Every record is assigned, so a flag left over from an earlier marking is cleared.
    rec.Hidden = hidden.IsHidden(rec);
    if (rec.Hidden) ++count;
  }
  return count;
}

}  // namespace zel
