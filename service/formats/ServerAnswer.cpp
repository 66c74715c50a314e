/*
 * Reads the service's answer text. ProcessServerAnswHeader resets the header and fills it from the
 * first occurrence of each header tag; unreadable numbers are logged and counted in Faults.
 * ReadAnswerItems walks the <dev> items from left to right and reads each field only inside its
 * own item. MergeAnswerItems drops items whose id is outside the request's device range and passes
 * the rest, in answer order, to the callback while counting them. All logging goes to the optional
 * sink, and repeated item faults are capped at kLoggedFaults lines.
 */
#include "service/formats/ServerAnswer.h"

#include <string_view>

namespace zel {
namespace {

const wchar_t kHeaderLog[] = L"  ProcessServerAnswHeader ";

bool Has(const std::wstring& text, const wchar_t* tag) {
  return text.find(tag) != std::wstring::npos;
}

std::wstring Tag(const std::wstring& text, const std::wstring& name, size_t from = 0) {
  return ExtractTag(text, L"<" + name + L">", L"</" + name + L">", from);
}

void Log(const TLogSink& log, const std::wstring& line) {
  if (log) log(line);
}

// The first skipped items are logged one by one; a hostile answer can hold a million.
constexpr int kLoggedFaults = 20;

// The tag rule confined to text[from, to): neither tag is looked for beyond `to`, so reading
// an item costs time in proportion to the item, however far the next occurrence lies.
std::wstring TagIn(const std::wstring& text, const wchar_t* name, size_t from, size_t to) {
  // A view with no copy of the text; `from` <= `to` <= text size is required.
  std::wstring_view window(text.data() + from, to - from);
  const std::wstring open = std::wstring(L"<") + name + L">";
  const std::wstring close = std::wstring(L"</") + name + L">";
  size_t a = window.find(open);
  size_t c = window.find(close);
  if (a == std::wstring_view::npos || c == std::wstring_view::npos) return {};
  size_t start = a + open.size();
  // A close tag at or before the end of the open tag yields empty, for example "</id><id>".
  if (c <= start) return {};
  return std::wstring(window.substr(start, c - start));
}

// A header number that does not fit: logged, counted, and the field keeps its zero state.
bool HeaderNumber(const std::wstring& name, const std::wstring& value, int32_t& out,
                  TServerAnswHeader& header, const TLogSink& log) {
  if (TryStrToInt(value, out)) return true;
  out = 0;
  ++header.Faults;
  Log(log, std::wstring(kHeaderLog) + L"Value of <" + name + L"> is not a number: " +
               value.substr(0, 40));
  return false;
}

}  // namespace

void ProcessServerAnswHeader(const std::wstring& answer, TServerAnswHeader& header,
                             const TLogSink& log) {
  // The reset ensures that tags absent from this answer leave defaults, not values kept from an
  // earlier answer.
  header = TServerAnswHeader();
  if (Has(answer, L"<dage>")) {
    std::wstring v = Tag(answer, L"dage");
    // A value that is not a letter-and-digit run is ignored without counting a fault.
    if (IsAlnumRun(v)) HeaderNumber(L"dage", v, header.iDevUIDsExpire, header, log);
  }
  if (Has(answer, L"<errmsg>")) header.ErrMsg = Tag(answer, L"errmsg");
  if (Has(answer, L"<errcode>")) {
    std::wstring v = Tag(answer, L"errcode");
    // An empty errcode counts as 0, and the code is logged only when it was read.
    if (HeaderNumber(L"errcode", v.empty() ? L"0" : v, header.ErrCode, header, log))
      Log(log, std::wstring(kHeaderLog) + L"Server error code: " + std::to_wstring(header.ErrCode));
  }
  if (Has(answer, L"<interrcode>"))
    HeaderNumber(L"interrcode", Tag(answer, L"interrcode"), header.ApiIntErrCode, header, log);
  if (Has(answer, L"<showphsupp>")) {
    std::wstring v = Tag(answer, L"showphsupp");
    // Only the exact text "1" turns phone support on.
    header.ShowPhSupp = (v.empty() ? L"0" : v) == L"1";
    Log(log, std::wstring(kHeaderLog) + L"Phone support activated: " +
                 (header.ShowPhSupp ? L"1" : L"0"));
  }
  if (Has(answer, L"<phsupp_number>")) {
    header.PhSuppNumber = Tag(answer, L"phsupp_number");
    Log(log, std::wstring(kHeaderLog) + L"Phone support number: " + header.PhSuppNumber);
  }
  std::wstring images;
  if (Has(answer, L"<imgdata>")) {
    images = Tag(answer, L"imgdata");
    Log(log, std::wstring(kHeaderLog) + L"Phone support image raw data length: " +
                 std::to_wstring(images.size()));
  }
  // Images 1 and 2 are looked for in turn. After an image is taken, the text up through the first
  // "</img>" (6 characters) is erased, so image 2 is searched in what remains.
  for (int i = 1; i <= 2; ++i) {
    const std::wstring open = L"<img idprogimg='" + std::to_wstring(i) + L"'>";
    if (images.find(open) == std::wstring::npos) continue;
    std::wstring value = ExtractTag(images, open, L"</img>");
    size_t end = images.find(L"</img>");
    images.erase(0, end == std::wstring::npos ? images.size() : end + 6);
    header.PhSuppImgDataArr[i] = value;
    Log(log, std::wstring(kHeaderLog) + L"Phone support " + std::to_wstring(i) +
                 L" image received. Size: " + std::to_wstring(value.size()));
  }
}

std::vector<TAnswerItem> ReadAnswerItems(const std::wstring& answer, const TLogSink& log,
                                         int* faults) {
  std::vector<TAnswerItem> items;
  int skipped = 0;
  size_t p = 0;
  // Refreshed only once p passes it, so runs of stray closing tags do not trigger a rescan each.
  size_t next = answer.find(L"<dev>");  // kept while still ahead: closes without opens are cheap
  for (;;) {
    if (next != std::wstring::npos && next < p) next = answer.find(L"<dev>", p);
    if (next == std::wstring::npos) break;
    // An item that is never closed runs to the end of the answer and ends it.
    const size_t close = answer.find(L"</dev>", p);
    // A closing tag with no item before it is stepped over.
    if (close != std::wstring::npos && close < next) {  // a stray closing tag: no item
      p = close + 5;
      continue;
    }
    // The item's window runs from p to its close, or to the end of the text. For
    // "<dev><id>2</id></dev><dev><id>x</id></dev>" one item with id 2 is read and one is skipped.
    const size_t end = close == std::wstring::npos ? answer.size() : close;
    const std::wstring id = TagIn(answer, L"id", p, end);
    TAnswerItem it;
    // An unreadable id skips the whole item. It is counted in *faults when given, and logged for
    // the first kLoggedFaults only.
    if (!TryStrToInt(id, it.Id)) {
      if (faults != nullptr) ++*faults;
      if (++skipped <= kLoggedFaults)
        Log(log, L"  MergeAnswerItems Item skipped: id is not a number: " + id.substr(0, 40));
      if (close == std::wstring::npos) break;
      p = close + 5;
      continue;
    }
    it.Date = TagIn(answer, L"date", p, end);
    it.Vers = TagIn(answer, L"vers", p, end);
    it.Vendor = TagIn(answer, L"vendor", p, end);
    it.IdDrv = TagIn(answer, L"iddrv", p, end);
    it.HWID = TagIn(answer, L"hwid", p, end);
    it.InfFile = TagIn(answer, L"inffile", p, end);
    it.URL = TagIn(answer, L"url", p, end);
    it.FSize = TagIn(answer, L"fsize", p, end);
    it.FHash = TagIn(answer, L"fhash", p, end);
    it.Rank = TagIn(answer, L"rank", p, end);
    it.SOrder = TagIn(answer, L"sorder", p, end);
    it.IOrder = TagIn(answer, L"iorder", p, end);
    items.push_back(std::move(it));
    if (close == std::wstring::npos) break;
    p = close + 5;
  }
  // When more than the logged number were skipped, one summary line gives the total.
  if (skipped > kLoggedFaults)
    Log(log, L"  MergeAnswerItems Items skipped without a number as id: " + std::to_wstring(skipped));
  return items;
}

TMergeOutcome MergeAnswerItems(const std::wstring& answer, int deviceCount,
                               const std::function<void(const TAnswerItem&)>& apply,
                               const TLogSink& log) {
  TMergeOutcome out;
  for (const TAnswerItem& it : ReadAnswerItems(answer, log, &out.Faults)) {
    // Out-of-range ids add to the same Faults count as unreadable ids, so the two kinds share one
    // logging limit.
    if (it.Id < 1 || it.Id > deviceCount) {
      if (++out.Faults <= kLoggedFaults)
        Log(log, L"  MergeAnswerItems Item skipped: id " + std::to_wstring(it.Id) +
                L" is not a device of the request (1.." + std::to_wstring(deviceCount) + L")");
      continue;
    }
    // An accepted item with no URL clears IsSysUpdated; out-of-range items never touch it.
    if (it.URL.empty()) out.IsSysUpdated = false;
    // Duplicate ids are not filtered, so `apply` can see the same device twice, in answer order.
    apply(it);
    ++out.Count;
  }
  Log(log, L"  TScanThread Driver updates received: " + std::to_wstring(out.Count));
  return out;
}

}  // namespace zel
