#include "service/formats/ServerAnswer.h"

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

}  // namespace

void ProcessServerAnswHeader(const std::wstring& answer, TServerAnswHeader& header,
                             const TLogSink& log) {
  header = TServerAnswHeader();
  if (Has(answer, L"<dage>")) {
    std::wstring v = Tag(answer, L"dage");
    if (IsAlnumRun(v)) header.iDevUIDsExpire = StrToInt(v);
  }
  if (Has(answer, L"<errmsg>")) header.ErrMsg = Tag(answer, L"errmsg");
  if (Has(answer, L"<errcode>")) {
    std::wstring v = Tag(answer, L"errcode");
    header.ErrCode = StrToInt(v.empty() ? L"0" : v);
    Log(log, std::wstring(kHeaderLog) + L"Server error code: " + std::to_wstring(header.ErrCode));
  }
  if (Has(answer, L"<interrcode>")) header.ApiIntErrCode = StrToInt(Tag(answer, L"interrcode"));
  if (Has(answer, L"<showphsupp>")) {
    std::wstring v = Tag(answer, L"showphsupp");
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

std::vector<TAnswerItem> ReadAnswerItems(const std::wstring& answer) {
  std::vector<TAnswerItem> items;
  size_t p = 0;
  while (answer.find(L"<dev>", p) != std::wstring::npos) {
    TAnswerItem it;
    it.Id = StrToInt(Tag(answer, L"id", p));
    it.Date = Tag(answer, L"date", p);
    it.Vers = Tag(answer, L"vers", p);
    it.Vendor = Tag(answer, L"vendor", p);
    it.IdDrv = Tag(answer, L"iddrv", p);
    it.HWID = Tag(answer, L"hwid", p);
    it.InfFile = Tag(answer, L"inffile", p);
    it.URL = Tag(answer, L"url", p);
    it.FSize = Tag(answer, L"fsize", p);
    it.FHash = Tag(answer, L"fhash", p);
    it.Rank = Tag(answer, L"rank", p);
    it.SOrder = Tag(answer, L"sorder", p);
    it.IOrder = Tag(answer, L"iorder", p);
    items.push_back(it);
    // An item that is never closed ends the answer (searching on from the start again would
    // find the same item for ever).
    size_t close = answer.find(L"</dev>", p);
    if (close == std::wstring::npos) break;
    p = close + 5;
  }
  return items;
}

TMergeOutcome MergeAnswerItems(const std::wstring& answer, int deviceCount,
                               const std::function<void(const TAnswerItem&)>& apply,
                               const TLogSink& log) {
  TMergeOutcome out;
  for (const TAnswerItem& it : ReadAnswerItems(answer)) {
    if (it.Id < 1 || it.Id > deviceCount) {
      Log(log, L"  MergeAnswerItems Item skipped: id " + std::to_wstring(it.Id) +
                   L" is not a device of the request (1.." + std::to_wstring(deviceCount) + L")");
      continue;
    }
    if (it.URL.empty()) out.IsSysUpdated = false;
    apply(it);
    ++out.Count;
  }
  Log(log, L"  TScanThread Driver updates received: " + std::to_wstring(out.Count));
  return out;
}

}  // namespace zel
