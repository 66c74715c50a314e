#include "Answer.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "Codec.h"

namespace zel::refsvc {

namespace {

// How early a class's drivers go in: chipset and system first, then storage, display and
// network, the rest after them. Larger goes first.
int InstallOrderFor(const std::string& classGuid) {
  static const std::map<std::string, int> kOrder = {
      {"{4D36E97D-E325-11CE-BFC1-08002BE10318}", 90},  // system devices
      {"{4D36E96A-E325-11CE-BFC1-08002BE10318}", 80},  // storage controllers
      {"{4D36E97B-E325-11CE-BFC1-08002BE10318}", 80},  // SCSI and RAID
      {"{4D36E968-E325-11CE-BFC1-08002BE10318}", 70},  // display
      {"{4D36E972-E325-11CE-BFC1-08002BE10318}", 60},  // network
      {"{36FC9E60-C465-11CF-8056-444553540000}", 50},  // USB controllers
  };
  std::string key = classGuid;
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return std::toupper(c); });
  auto it = kOrder.find(key);
  return it == kOrder.end() ? 10 : it->second;
}

void Tag(std::string& out, const char* indent, const std::string& name, const std::string& value) {
  out += indent;
  out += "<" + name + ">" + value + "</" + name + ">\r\n";
}

std::string Hex8(uint32_t v) {
  char buf[12];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

}  // namespace

std::vector<TAnswerItem> ChooseOffers(const TCatalog& catalog, const TRequest& request) {
  std::vector<TAnswerItem> items;
  for (const auto& device : request.Devices) {
    if (auto offer = catalog.BestOffer(device)) items.push_back({device.Id, *offer});
  }
  return items;
}

std::string BuildAnswer(const TRequest* request, const std::vector<TAnswerItem>& items,
                        const TFaults& faults, const TPhoneImages& images,
                        const std::string& baseUrl) {
  std::string out = "<answer>\r\n<header>\r\n";
  if (faults.ErrCode) Tag(out, "\t", "errcode", *faults.ErrCode);
  if (faults.ErrMsg) Tag(out, "\t", "errmsg", *faults.ErrMsg);
  if (faults.IntErrCode) Tag(out, "\t", "interrcode", *faults.IntErrCode);
  Tag(out, "\t", "dage", faults.Dage);
  if (faults.PhoneSupport) {
    Tag(out, "\t", "showphsupp", "1");
    Tag(out, "\t", "phsupp_number", faults.PhoneNumber);
    // Images the client already holds (their digests come with the request) are not sent again.
    std::string held = request ? request->HeaderValue("phsuppmd5list") : "";
    std::string imgs;
    const std::string* pngs[] = {&images.Png1, &images.Png2};
    for (int i = 0; i < 2; ++i) {
      if (pngs[i]->empty() || held.find("#" + Md5HexUpper(*pngs[i])) != std::string::npos) continue;
      imgs += "<img idprogimg='" + std::to_string(i + 1) + "'>" + Base64Encode(*pngs[i]) + "</img>";
    }
    Tag(out, "\t", "imgdata", imgs);
  }
  out += "</header>\r\n";
  // A service error answers no items: the client keeps what it had.
  bool error = faults.ErrCode && *faults.ErrCode != "0" && !faults.ErrCode->empty();
  if (request && request->Kind == TRequestKind::Scan && !error) {
    out += "<devlist>\r\n";
    int show = static_cast<int>(items.size());
    for (const auto& item : items) {
      const TPackage& p = *item.Offer.Package;
      const TRequestDevice& d = request->Devices[static_cast<size_t>(item.Id - 1)];
      std::string hash = p.Md5;
      if (faults.WrongDigest) hash = Md5HexUpper(hash);
      if (faults.LowerDigest) {
        std::transform(hash.begin(), hash.end(), hash.begin(),
                       [](unsigned char c) { return std::tolower(c); });
      }
      out += "<dev>\r\n";
      Tag(out, "\t", "id", std::to_string(item.Id));
      Tag(out, "\t", "date", p.Inf.Date);
      Tag(out, "\t", "vers", p.Inf.Version);
      Tag(out, "\t", "vendor", p.Inf.Provider);
      Tag(out, "\t", "iddrv", std::to_string(p.Id));
      Tag(out, "\t", "hwid", item.Offer.MatchedId);
      Tag(out, "\t", "inffile", p.InfPath);
      Tag(out, "\t", "url", baseUrl + "/files/" + PercentEncode(p.Archive));
      Tag(out, "\t", "fsize", std::to_string(p.Size + (faults.WrongSize ? 1 : 0)));
      Tag(out, "\t", "fhash", hash);
      Tag(out, "\t", "rank", Hex8(item.Offer.Rank));
      Tag(out, "\t", "sorder", std::to_string(show--));
      Tag(out, "\t", "iorder", std::to_string(InstallOrderFor(d.ClassGuid)));
      out += "</dev>\r\n";
    }
    out += "</devlist>\r\n";
  }
  out += "</answer>\r\n";
  return out;
}

std::string BuildErrorAnswer(int errCode, const std::string& message, int internalCode,
                             const std::string& dage) {
  std::string out = "<answer>\r\n<header>\r\n";
  Tag(out, "\t", "errcode", std::to_string(errCode));
  // Clients search the whole answer for tag texts, so the message must not carry any: the
  // element names it quotes are written in square brackets.
  std::string text = message;
  std::replace(text.begin(), text.end(), '<', '[');
  std::replace(text.begin(), text.end(), '>', ']');
  Tag(out, "\t", "errmsg", text);
  Tag(out, "\t", "interrcode", std::to_string(internalCode));
  Tag(out, "\t", "dage", dage);
  out += "</header>\r\n</answer>\r\n";
  return out;
}

}  // namespace zel::refsvc
