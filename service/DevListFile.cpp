/*
 * Moves device records between the in-memory TDrvRec form and the XML device-list file on disk. A
 * fixed table of member pointers, in field order, maps each of the 27 saved TDrvRec strings to one
 * slot of a TDevListRecord, so ToDevListRecord and FromDevListRecord mirror each other over
 * exactly those fields. Saving converts the records, serializes the whole list to bytes with
 * WriteDevListXml, then writes them out. Loading reads the file whole under a size cap and parses
 * it with ReadDevListXml before converting back.
 */
#include "service/DevListFile.h"

#include <windows.h>

#include "core/win/Error.h"
#include "core/win/File.h"
#include "core/win/Handle.h"

namespace zel {
namespace {

// In the order of kDevListFields.
std::wstring TDrvRec::* const kFields[kDevListFieldCount] = {
    &TDrvRec::DeviceUID,      &TDrvRec::DevName,        &TDrvRec::DeviceClassName,
    &TDrvRec::ClassName,      &TDrvRec::ClassGUID,      &TDrvRec::ProviderName,
    &TDrvRec::HardwareID,     &TDrvRec::CompatibleIDS,  &TDrvRec::DriverDate,
    &TDrvRec::FriendlyDriverDate, &TDrvRec::DriverVersion, &TDrvRec::nProviderName,
    &TDrvRec::nDriverDate,    &TDrvRec::FriendlynDriverDate, &TDrvRec::nDriverVersion,
    &TDrvRec::LocInfPath,     &TDrvRec::LocInfSection,  &TDrvRec::URL,
    &TDrvRec::RemInfPath,     &TDrvRec::RemInfSection,  &TDrvRec::RemFnHash,
    &TDrvRec::RemFnSize,      &TDrvRec::RemDrvRank,     &TDrvRec::RemIDDrv,
    &TDrvRec::RemHWID,        &TDrvRec::RemShowOrder,   &TDrvRec::RemInstOrder};

}  // namespace

TDevListRecord ToDevListRecord(const TDrvRec& rec) {
  TDevListRecord out;
  // Slot i takes the member named by entry i of the table, so the record's slot order is the
  // table's order.
  for (size_t i = 0; i < kDevListFieldCount; ++i) out[i] = rec.*kFields[i];
  return out;
}

TDrvRec FromDevListRecord(const TDevListRecord& rec) {
  TDrvRec out;
  // Members outside the table keep their default-constructed values.
  for (size_t i = 0; i < kDevListFieldCount; ++i) out.*kFields[i] = rec[i];
  return out;
}

void SaveDevListXML(const TDrvList& list, bool offersOnly, const std::wstring& fileName) {
  std::vector<TDevListRecord> records;
  // With offersOnly, a record whose nDriverDate is empty is skipped; without it every record is
  // written, in list order.
  for (const TDrvRec& rec : list)
    if (!offersOnly || !rec.nDriverDate.empty()) records.push_back(ToDevListRecord(rec));
  SaveDevListFile(records, fileName);
}

std::vector<TDrvRec> LoadDevListXML(const std::wstring& fileName) {
  std::vector<TDrvRec> out;
  for (const TDevListRecord& rec : LoadDevListFile(fileName)) out.push_back(FromDevListRecord(rec));
  return out;
}

void SaveDevListFile(const std::vector<TDevListRecord>& records, const std::wstring& fileName) {
  const std::string bytes = WriteDevListXml(records);
  // CREATE_ALWAYS truncates an existing file, and share mode 0 keeps others from opening it while
  // it is written; because the XML is built first, a serialization failure leaves the old file
  // untouched.
  THandle f(CreateFileW(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.IsValid()) RaiseLastOSError(L"CreateFileW");
  DWORD written = 0;
  // A write that succeeds but reports fewer bytes than asked is raised as a failure too.
  if (!WriteFile(f.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size())
    RaiseLastOSError(L"WriteFile");
}

std::vector<TDevListRecord> LoadDevListFile(const std::wstring& fileName) {
  std::string bytes;
  switch (ReadWholeFile(fileName, kMaxDevListFileBytes, bytes, FILE_SHARE_READ)) {
    case TReadWhole::Ok:
      break;
    case TReadWhole::NotOpened:
      RaiseLastOSError(L"CreateFileW");
    case TReadWhole::Failed:
      RaiseLastOSError(L"ReadFile");
    // With the 64 MiB cap, kMaxDevListFileBytes >> 20 is 64 and the message reads "larger than 64
    // MiB".
    case TReadWhole::TooLarge:
      // A list of a few thousand devices is a few megabytes; beyond the cap it is not ours.
      throw EDevListFormat("device list file: larger than " +
                           std::to_string(kMaxDevListFileBytes >> 20) + " MiB");
  }
  return ReadDevListXml(bytes);
}

}  // namespace zel
