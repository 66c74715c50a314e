#pragma once
// The device and device-class records every part of the program shares, and the small set of
// list operations over them. Pure C++: the request, answer and saved-list formats include this.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zel {

// One device with the driver it uses and, after a scan, the newer driver the service offers.
// Every field is text; see the enumeration and the answer merge for what fills each one.
struct TDrvRec {
  std::wstring DeviceUID;           // device instance id: the key of a device across runs
  std::wstring DevName;             // friendly name, else description, else a fixed text
  std::wstring DeviceClassName;     // driver key name ({class}\NNNN), not a class name
  std::wstring ClassName;           // description of the setup class
  std::wstring ClassGUID;           // {XXXXXXXX-...} upper case
  std::wstring ProviderName;        // installed driver
  std::wstring HardwareID;          // all ids joined by ", "
  std::wstring CompatibleIDS;       // all ids joined by ", "
  std::wstring DriverDate;          // m-d-yyyy as the driver key holds it
  std::wstring FriendlyDriverDate;  // DriverDate in the system's short date form
  std::wstring DriverVersion;
  std::wstring nProviderName;  // offered driver
  std::wstring nDriverDate;    // yyyy-mm-dd; non-empty means "a newer driver is offered"
  std::wstring FriendlynDriverDate;
  std::wstring nDriverVersion;
  std::wstring DrvInstRankInt;  // 4294967295 from the enumeration (rank unknown)
  std::wstring DrvInstRankHex;  // FFFFFFFF from the enumeration
  std::wstring LocInfPath;      // installed INF, e.g. oem12.inf
  std::wstring LocInfSection;   // InfSection directly followed by InfSectionExt
  std::wstring URL;             // archive of the offered driver
  std::wstring RemInfPath;      // INF inside the unpacked archive
  std::wstring RemInfSection;   // carried through the saved list only
  std::wstring RemIDDrv;
  std::wstring RemHWID;
  std::wstring RemDrvRank;
  std::wstring RemShowOrder;  // decimal, larger first
  std::wstring RemFnSize;     // archive size in bytes, decimal
  std::wstring RemFnHash;     // MD5 of the archive
  std::wstring RemInstOrder;  // decimal, larger first
  // The user asked not to be offered this very driver again (scan/HiddenOffers.h): the offer
  // stays on the record but is left out of the counts and of an installation of all devices.
  // Not a text field: the saved list and the debug dumps do not carry it.
  bool Hidden = false;
};

// One setup class met during enumeration.
struct TGUIDRec {
  std::wstring ClassGUID;  // the key, in the form of TDrvRec::ClassGUID
  std::wstring ClassName;
  int32_t ClassIm = 0;  // index in the system's small class image list
  int32_t DrvCount = 0;
  // HICON of the class's large icon, null when none was loaded. Borrowed: the inventory's view
  // owns the icon, and the handle is valid while the view keeps it.
  void* IconHandle = nullptr;
  bool HasNew = false;
  uint32_t dwFlags = 0;  // reserved
};

// A growable list whose positions count from 1, as the request, the answer, the saved list and
// the interface see them. Slot 0 is an empty record that is never data.
template <class T>
class TRecList {
 public:
  TRecList() : FItems(1) {}

  int Count() const { return static_cast<int>(FItems.size()) - 1; }
  bool Empty() const { return Count() == 0; }
  // pos in 1 .. Count()
  T& operator[](int pos) { return FItems[static_cast<size_t>(pos)]; }
  const T& operator[](int pos) const { return FItems[static_cast<size_t>(pos)]; }

  void Clear() { FItems.assign(1, T()); }
  // Stores at position Count() + 1; returns that position.
  int Add(const T& rec) {
    FItems.push_back(rec);
    return Count();
  }
  // Moves every record up by one and stores rec at position 1.
  void InsertFirst(const T& rec) { FItems.insert(FItems.begin() + 1, rec); }

  // Range-for over positions 1 .. Count().
  typename std::vector<T>::iterator begin() { return FItems.begin() + 1; }
  typename std::vector<T>::iterator end() { return FItems.end(); }
  typename std::vector<T>::const_iterator begin() const { return FItems.begin() + 1; }
  typename std::vector<T>::const_iterator end() const { return FItems.end(); }

 private:
  std::vector<T> FItems;
};

using TDrvList = TRecList<TDrvRec>;

// The 29 field names of TDrvRec, in their order; the saved list and the debug dumps name
// fields so.
extern const wchar_t* const kDrvRecFieldNames[29];
// The field of that name (exact spelling); null for any other name.
std::wstring* DrvRecField(TDrvRec& rec, const std::wstring& name);
const std::wstring* DrvRecField(const TDrvRec& rec, const std::wstring& name);
using TGUIDList = TRecList<TGUIDRec>;

// Position 1 .. Count of the first device whose DeviceUID equals uid exactly; 0 when uid is
// empty or not found.
int FindDrvIndex(const TDrvList& list, const std::wstring& uid);
// Position of the first class whose ClassGUID equals guid exactly (letter case counts); 0 when
// none.
int FindGUIDIndex(const std::wstring& guid, const TGUIDList& list);

// Stable sorts by the decimal value of RemShowOrder / RemInstOrder, largest first; a text that
// is empty or not a number counts as 0.
void SortDrvListByShowOrder(TDrvList& list);
void SortDrvListByInstOrder(TDrvList& list);
// The key the sorts use.
int64_t OrderKey(const std::wstring& text);

// Copies the offer of every saved record with a non-empty nDriverDate into each current device
// of the same DeviceUID (a later saved record wins) and marks that device's class HasNew.
void MergeSavedDrvRecs(TDrvList& list, TGUIDList& classes, const std::vector<TDrvRec>& saved);

// The service offers this device a driver: the answer merge fills the friendly date of every
// offer ("unknown" for an offer without a date), and a scan empties both on every other device.
bool HasOffer(const TDrvRec& rec);
// Whether the device at position index takes part in an installation. singleIndex 0 installs
// all: every device with an offered driver (nDriverDate not empty) that is not hidden. Any other
// singleIndex installs that one device when it has an offered driver, hidden or not (the user
// chose it by hand).
bool IsChosenForInstall(const TDrvList& list, int index, int singleIndex);

// Reads a saved device list file; its records are counted from 0.
using TDevListLoader = std::function<std::vector<TDrvRec>(const std::wstring& fileName)>;
// Reads fileName through load, then merges as MergeSavedDrvRecs.
void MergeSavedDrvList(TDrvList& list, TGUIDList& classes, const std::wstring& fileName,
                       const TDevListLoader& load);

}  // namespace zel
