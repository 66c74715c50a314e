#pragma once
// Offers the user asked not to see again ("don't offer this update again"). Each is kept in the
// settings key as a marker named after the device, holding the offered version and date it
// hid: the same device offered another version or date is offered again. Written at once, so
// the windowed program and the command line see one set.
#include <string>
#include <vector>

#include "core/SettingsStore.h"
#include "devices/DrvRec.h"

namespace zel {

struct THiddenOffer {
  std::wstring DeviceUID;
  std::wstring Version;  // nDriverVersion of the hidden offer
  std::wstring Date;     // nDriverDate of the hidden offer (yyyy-mm-dd or empty)
  std::wstring DevName;  // for lists only
};

class THiddenOffers {
 public:
  explicit THiddenOffers(TSettingsStore store) : FStore(std::move(store)) {}

  // The device's current offer is the one hidden.
  bool IsHidden(const TDrvRec& rec) const;
  // Hides the device's current offer (replacing an older hidden offer of the device); false
  // when the record has no offer or no DeviceUID.
  bool Hide(const TDrvRec& rec) const;
  // Offers the device again; false when nothing of it was hidden.
  bool Unhide(const std::wstring& deviceUID) const;
  // Offers every device again; returns how many were hidden.
  int UnhideAll() const;
  // Every hidden offer, in the order the registry lists them.
  std::vector<THiddenOffer> List() const;

 private:
  TSettingsStore FStore;
};

// Sets Hidden on every record of the list (true for an offer the store hides, false for the
// rest) and returns the number of hidden offers. Run after every merge of offers: after a scan
// and after a saved list is reloaded, as the flag is not saved with the list.
int MarkHiddenOffers(TDrvList& list, const THiddenOffers& hidden);

// The stored form of one hidden offer and back (pure text; control characters of the fields
// become blanks, so the fields never run into each other).
std::wstring HiddenOfferText(const std::wstring& date, const std::wstring& version,
                             const std::wstring& devName);
THiddenOffer ParseHiddenOfferText(const std::wstring& deviceUID, const std::wstring& text);

}  // namespace zel
