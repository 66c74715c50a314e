/*
 * Applies a scan answer to the shared device list, with every line logged to the debug log. The
 * generic reader hands each usable item to the lambda: the record at the item's id takes the
 * offered driver's fields, and the first class of the same name is marked as having news.
 * IsSysUpdated is set true before the merge and then replaced by the reader's own verdict. The
 * item count is returned, and the fault count as well when asked for.
 */
#include "scan/AnswerMerge.h"

#include <cwctype>

#include "core/DebugLog.h"
#include "devices/FriendlyDate.h"
#include "service/formats/ServerAnswer.h"

namespace zel {
namespace {

// Lengths are compared first, then each character after towlower: "Display" and "DISPLAY" match,
// while "Net" and "Network" fail on size alone.
bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

}  // namespace

void ProcessServerAnswHeader(const std::wstring& answer, TServerAnswHeader& header) {
  ProcessServerAnswHeader(answer, header, DebugLog);
}

int MergeAnswerItems(const std::wstring& answer, TDrvList& list, TGUIDList& classes,
                     TCounters& counters, int* faults) {
  counters.IsSysUpdated = true;
  TMergeOutcome out = MergeAnswerItems(
      answer, list.Count(),
      [&](const TAnswerItem& it) {
        // The record is copied, filled and then written back whole. An empty date shows as
        // "unknown"; any other date goes through FormatFriendlyDate with style 1.
        TDrvRec rec = list[it.Id];
        rec.nDriverDate = it.Date;
        rec.FriendlynDriverDate = it.Date.empty() ? L"unknown" : FormatFriendlyDate(it.Date, 1);
        rec.nDriverVersion = it.Vers;
        rec.nProviderName = it.Vendor;
        rec.RemIDDrv = it.IdDrv;
        rec.RemHWID = it.HWID;
        rec.RemInfPath = it.InfFile;
        rec.URL = it.URL;
        rec.RemFnSize = it.FSize;
        rec.RemFnHash = it.FHash;
        rec.RemDrvRank = it.Rank;
        rec.RemShowOrder = it.SOrder;
        rec.RemInstOrder = it.IOrder;
        list[it.Id] = rec;
        // The break stops at the first match, so a later class with the same name keeps its HasNew
        // as it was.
        for (TGUIDRec& cls : classes) {
          if (SameTextIgnoringCase(cls.ClassName, rec.ClassName)) {
            cls.HasNew = true;
            break;
          }
        }
      },
      DebugLog);
  counters.IsSysUpdated = out.IsSysUpdated;
  if (faults != nullptr) *faults = out.Faults;
  return out.Count;
}

}  // namespace zel
