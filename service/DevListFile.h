#pragma once
// devlist.xml and its siblings on disk.
#include <string>
#include <vector>

#include "devices/DrvRec.h"
#include "service/formats/DevListXml.h"

namespace zel {

// Replaces fileName. Raises EOSError when it cannot be written.
void SaveDevListFile(const std::vector<TDevListRecord>& records, const std::wstring& fileName);
constexpr size_t kMaxDevListFileBytes = size_t(64) << 20;
// Raises EOSError when the file cannot be read, EDevListFormat when it is malformed or larger
// than kMaxDevListFileBytes.
std::vector<TDevListRecord> LoadDevListFile(const std::wstring& fileName);

// The 27 saved fields of a device record and back (the two rank fields are not saved).
TDevListRecord ToDevListRecord(const TDrvRec& rec);
TDrvRec FromDevListRecord(const TDevListRecord& rec);

// Writes the devices of list in list order; with offersOnly only those with an nDriverDate.
void SaveDevListXML(const TDrvList& list, bool offersOnly, const std::wstring& fileName);
// The records of the file counted from 0 (fits TDevListLoader).
std::vector<TDrvRec> LoadDevListXML(const std::wstring& fileName);

}  // namespace zel
