#pragma once
// The driver service's answer. It is read by fixed tag texts, not as XML: the text between an
// opening and a closing tag, taken exactly (see ExtractTag).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "service/formats/TextNum.h"

namespace zel {

struct TServerAnswHeader {
  std::wstring ErrMsg;
  std::wstring PhSuppNumber;
  int32_t ErrCode = 0;        // 0 or less: no error
  int32_t ApiIntErrCode = 0;  // shown in brackets after an error
  int32_t iDevUIDsExpire = 0; // days installed-device rows stay stored; 0: not sent
  std::wstring PhSuppImgDataArr[3];  // [1] and [2]: Base64 of the phone-support images
  bool ShowPhSupp = false;
  // Values the service sent that are not numbers or do not fit: each is logged and left at
  // its zero state; any of them makes the answer the service's fault.
  int Faults = 0;
};

// Fills a fresh header. An <errcode> or <interrcode> that is not a decimal number (an empty
// <errcode> counts as 0, an empty <interrcode> does not) or a <dage> of letters and digits that
// is not a number (other <dage> values are ignored) is logged, counted in Faults and left at 0.
void ProcessServerAnswHeader(const std::wstring& answer, TServerAnswHeader& header,
                             const TLogSink& log);

// One <dev> item of a scan answer: the offer for the device at position Id of the request.
struct TAnswerItem {
  int32_t Id = 0;
  std::wstring Date, Vers, Vendor, IdDrv, HWID, InfFile, URL, FSize, FHash, Rank, SOrder,
      IOrder;
};

// Reads every item in time linear in the answer. Each element is searched from the running
// position (the end of the previous item) up to the item's own </dev>, never beyond it: an
// element missing from an item is empty. An item whose <id> is not a decimal number that fits
// is skipped, logged and counted in `faults` (when given).
std::vector<TAnswerItem> ReadAnswerItems(const std::wstring& answer, const TLogSink& log = nullptr,
                                         int* faults = nullptr);

struct TMergeOutcome {
  int Count = 0;              // items applied
  bool IsSysUpdated = true;   // false when an applied item has no archive address
  int Faults = 0;             // items skipped: an <id> that is no number or no device
};

// Applies every item whose <id> is a position 1..deviceCount through `apply`, in answer order
// (a later item for the same device wins). Other items are skipped, logged and counted in
// Faults.
TMergeOutcome MergeAnswerItems(const std::wstring& answer, int deviceCount,
                               const std::function<void(const TAnswerItem&)>& apply,
                               const TLogSink& log);

}  // namespace zel
