#pragma once
// A scan answer's offers merged into the shared device records.
#include <string>

#include "core/Counters.h"
#include "devices/DrvRec.h"
#include "service/formats/ServerAnswer.h"

namespace zel {

// The answer header, with its lines in the debug log.
void ProcessServerAnswHeader(const std::wstring& answer, TServerAnswHeader& header);

// Reads every item of the answer into the record at its <id> (1..list.Count(); items outside
// that range are skipped and logged), marks the first class of the same name (letter case
// ignored) as having news, sets counters.IsSysUpdated (false when an offer has no archive
// address) and returns the number of items read. Items whose <id> is not a number or no device
// are skipped, logged and counted in `faults` (when given).
int MergeAnswerItems(const std::wstring& answer, TDrvList& list, TGUIDList& classes,
                     TCounters& counters, int* faults = nullptr);

}  // namespace zel
