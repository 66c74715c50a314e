/*
 * Copies field i of each saved record into the record field that kDevListFields[i] names; names
 * that DrvRecField does not map are skipped. The file merge runs through the generic
 * MergeSavedDrvList with this loader.
 */
#include "scan/SavedDrvList.h"

#include "service/DevListFile.h"

namespace zel {

std::vector<TDrvRec> LoadSavedDrvRecs(const std::wstring& fileName) {
  std::vector<TDrvRec> out;
  for (const TDevListRecord& saved : LoadDevListFile(fileName)) {
    TDrvRec rec;
    for (size_t i = 0; i < kDevListFieldCount; ++i)
      if (std::wstring* field = DrvRecField(rec, kDevListFields[i])) *field = saved[i];
    out.push_back(rec);
  }
  return out;
}

void MergeSavedDrvList(TDrvList& list, TGUIDList& classes, const std::wstring& fileName) {
  MergeSavedDrvList(list, classes, fileName, LoadSavedDrvRecs);
}

}  // namespace zel
