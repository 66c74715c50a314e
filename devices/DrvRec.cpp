/*
 * Maps the 29 text fields of a device record to and from their names, finds devices and classes by
 * key, sorts devices by a decimal order field and copies saved offers into a fresh inventory. Name
 * lookup walks two parallel tables by index. The sorts and the merge work on the 1-based lists, so
 * slot 0 is never touched.
 */
#include "devices/DrvRec.h"

#include <algorithm>
#include <climits>

namespace zel {

// Entry i must name the member at kFields[i], so a field that is added or moved changes both
// tables and the count 29 in each.
const wchar_t* const kDrvRecFieldNames[29] = {L"DeviceUID",       L"DevName",
                                              L"DeviceClassName", L"ClassName",
                                              L"ClassGUID",       L"ProviderName",
                                              L"HardwareID",      L"CompatibleIDS",
                                              L"DriverDate",      L"FriendlyDriverDate",
                                              L"DriverVersion",   L"nProviderName",
                                              L"nDriverDate",     L"FriendlynDriverDate",
                                              L"nDriverVersion",  L"DrvInstRankInt",
                                              L"DrvInstRankHex",  L"LocInfPath",
                                              L"LocInfSection",   L"URL",
                                              L"RemInfPath",      L"RemInfSection",
                                              L"RemIDDrv",        L"RemHWID",
                                              L"RemDrvRank",      L"RemShowOrder",
                                              L"RemFnSize",       L"RemFnHash",
                                              L"RemInstOrder"};

namespace {

using TField = std::wstring TDrvRec::*;
// Pointers to members let one loop reach any field of any record; the order matches
// kDrvRecFieldNames.
const TField kFields[29] = {&TDrvRec::DeviceUID,       &TDrvRec::DevName,
                            &TDrvRec::DeviceClassName, &TDrvRec::ClassName,
                            &TDrvRec::ClassGUID,       &TDrvRec::ProviderName,
                            &TDrvRec::HardwareID,      &TDrvRec::CompatibleIDS,
                            &TDrvRec::DriverDate,      &TDrvRec::FriendlyDriverDate,
                            &TDrvRec::DriverVersion,   &TDrvRec::nProviderName,
                            &TDrvRec::nDriverDate,     &TDrvRec::FriendlynDriverDate,
                            &TDrvRec::nDriverVersion,  &TDrvRec::DrvInstRankInt,
                            &TDrvRec::DrvInstRankHex,  &TDrvRec::LocInfPath,
                            &TDrvRec::LocInfSection,   &TDrvRec::URL,
                            &TDrvRec::RemInfPath,      &TDrvRec::RemInfSection,
                            &TDrvRec::RemIDDrv,        &TDrvRec::RemHWID,
                            &TDrvRec::RemDrvRank,      &TDrvRec::RemShowOrder,
                            &TDrvRec::RemFnSize,       &TDrvRec::RemFnHash,
                            &TDrvRec::RemInstOrder};

}  // namespace

std::wstring* DrvRecField(TDrvRec& rec, const std::wstring& name) {
  // Linear scan with an exact, case-sensitive comparison: "URL" gives &rec.URL, while "url" gives
  // null.
  for (int i = 0; i < 29; ++i)
    if (name == kDrvRecFieldNames[i]) return &(rec.*kFields[i]);
  return nullptr;
}

const std::wstring* DrvRecField(const TDrvRec& rec, const std::wstring& name) {
  // Reuses the mutable lookup; the result goes back out as a read-only pointer.
  return DrvRecField(const_cast<TDrvRec&>(rec), name);
}

int FindDrvIndex(const TDrvList& list, const std::wstring& uid) {
  // An empty uid matches nothing, even a device whose DeviceUID is itself empty.
  if (uid.empty()) return 0;
  for (int i = 1; i <= list.Count(); ++i)
    if (list[i].DeviceUID == uid) return i;
  return 0;
}

int FindGUIDIndex(const std::wstring& guid, const TGUIDList& list) {
  for (int i = 1; i <= list.Count(); ++i)
    if (list[i].ClassGUID == guid) return i;
  return 0;
}

int64_t OrderKey(const std::wstring& text) {
  // A 32-bit integer with an optional sign, nothing else around it; anything else is 0.
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
  // Empty text or a lone sign gives 0.
  if (i == text.size()) return 0;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < L'0' || text[i] > L'9') return 0;
    value = value * 10 + (text[i] - L'0');
    // Stops once the magnitude passes 2147483648, the largest any 32-bit value needs, so long
    // digit runs cannot overflow the 64-bit sum.
    if (value > static_cast<int64_t>(INT_MAX) + 1) return 0;
  }
  if (negative) value = -value;
  // Only a negative value may use the extra unit: "-2147483648" keeps INT_MIN, while "2147483648"
  // ends above INT_MAX and gives 0.
  if (value > INT_MAX || value < INT_MIN) return 0;
  return value;
}

namespace {

template <class Key>
void SortByKey(TDrvList& list, Key key) {
  if (list.Count() < 2) return;
  // Sorts positions 1 .. Count() only. The greater-than comparison puts keys largest first, and
  // stable_sort keeps records of equal key, including all that read as 0, in their previous order.
  std::stable_sort(list.begin(), list.end(), [&](const TDrvRec& a, const TDrvRec& b) {
    return OrderKey(key(a)) > OrderKey(key(b));
  });
}

}  // namespace

void SortDrvListByShowOrder(TDrvList& list) {
  SortByKey(list, [](const TDrvRec& r) -> const std::wstring& { return r.RemShowOrder; });
}

void SortDrvListByInstOrder(TDrvList& list) {
  SortByKey(list, [](const TDrvRec& r) -> const std::wstring& { return r.RemInstOrder; });
}

void MergeSavedDrvRecs(TDrvList& list, TGUIDList& classes, const std::vector<TDrvRec>& saved) {
  for (const TDrvRec& s : saved) {
    // A saved record without an offered date brings nothing, even if its other offer fields are
    // set.
    if (s.nDriverDate.empty()) continue;
    // Every device with that DeviceUID is updated, not only the first. A later saved record for
    // the same device overwrites what an earlier one copied.
    for (int i = 1; i <= list.Count(); ++i) {
      TDrvRec& d = list[i];
      if (d.DeviceUID != s.DeviceUID) continue;
      // Only the offer fields are copied; the installed driver's fields, the names and Hidden stay
      // as the current scan set them.
      d.nDriverDate = s.nDriverDate;
      d.nProviderName = s.nProviderName;
      d.nDriverVersion = s.nDriverVersion;
      d.FriendlynDriverDate = s.FriendlynDriverDate;
      d.RemIDDrv = s.RemIDDrv;
      d.RemHWID = s.RemHWID;
      d.RemShowOrder = s.RemShowOrder;
      d.RemInstOrder = s.RemInstOrder;
      d.LocInfPath = s.LocInfPath;
      d.LocInfSection = s.LocInfSection;
      d.URL = s.URL;
      d.RemInfPath = s.RemInfPath;
      d.RemInfSection = s.RemInfSection;
      d.RemFnHash = s.RemFnHash;
      d.RemFnSize = s.RemFnSize;
      d.RemDrvRank = s.RemDrvRank;
      // The class is found by exact GUID text. A device whose class is not listed still gets its
      // offer but marks no class.
      int k = FindGUIDIndex(d.ClassGUID, classes);
      if (k > 0) classes[k].HasNew = true;
    }
  }
}

void MergeSavedDrvList(TDrvList& list, TGUIDList& classes, const std::wstring& fileName,
                       const TDevListLoader& load) {
  MergeSavedDrvRecs(list, classes, load(fileName));
}

bool HasOffer(const TDrvRec& rec) {
  return !rec.FriendlynDriverDate.empty() || !rec.nDriverDate.empty();
}

bool IsChosenForInstall(const TDrvList& list, int index, int singleIndex) {
  if (index < 1 || index > list.Count()) return false;
  const TDrvRec& rec = list[index];
  if (rec.nDriverDate.empty()) return false;
  // Example: singleIndex 3 chooses only position 3, hidden or not. singleIndex 0 chooses position
  // 3 when it has an offered date and Hidden is false.
  return singleIndex > 0 ? index == singleIndex : !rec.Hidden;
}

}  // namespace zel
