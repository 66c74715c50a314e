#pragma once
// The saved device list file (devlist.xml) read into device records, and the merge of its offers
// into the current lists. Apart from zel_devices since it needs the service's file reader.
#include <string>
#include <vector>

#include "devices/DrvRec.h"

namespace zel {

// The file's records in file order (counted from 0). Raises EOSError when the file cannot be
// read and EDevListFormat when it is malformed.
std::vector<TDrvRec> LoadSavedDrvRecs(const std::wstring& fileName);

// MergeSavedDrvList over the file, read with LoadSavedDrvRecs.
void MergeSavedDrvList(TDrvList& list, TGUIDList& classes, const std::wstring& fileName);

}  // namespace zel
