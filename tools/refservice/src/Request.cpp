#include "Request.h"

#include <algorithm>
#include <cctype>

namespace zel::refsvc {

namespace {

const char* const kHeaderTags[] = {
    "compmanuf",    "compmodel",    "isnb",    "cpumodel", "cpusn",      "ramamount",  "mbmodel",
    "mbsn",         "biosversion",  "biossn",  "hddmodel", "hddsn",      "osfullname", "osvers",
    "osarch",       "oslang",       "osuser",  "ifscale",  "prodsmname", "prodvers",   "ifacelang",
    "firstrundate", "firstrunflag", "reqdate", "timezone", "affn",       "trn",        "iid"};

const char* const kDeviceTags[] = {"id",   "devuid",  "cguid",   "hwid",    "compid",  "date",
                                   "vers", "inffile", "infsect", "devname", "venname", "clgname"};

const char* const kLastInstallTags[] = {"rdate", "adate", "rank", "icode", "imsg"};

const char* const kDriverRequestTags[] = {"dgroup", "dvendor", "dos", "dmodel", "ddescr"};

bool IsDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsUpperHex(const std::string& s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

// A cursor over the request text that knows the exact layout it expects next.
class TReader {
 public:
  explicit TReader(const std::string& text) : FText(text) {}

  bool Failed() const { return !FError.empty(); }
  const std::string& Error() const { return FError; }
  bool AtEnd() const { return FPos == FText.size(); }
  bool LooksAt(const std::string& s) const { return FText.compare(FPos, s.size(), s) == 0; }

  // A fixed text, such as "\t<devlist>\r\n".
  bool Expect(const std::string& s) {
    if (Failed()) return false;
    if (LooksAt(s)) {
      FPos += s.size();
      return true;
    }
    return Fail("expected \"" + Visible(s) + "\" but found \"" + Visible(Peek(s.size() + 8)) +
                "\"");
  }

  // One element on its own line: tabs, <tag>, value, </tag>, CR LF.
  bool Element(int tabs, const std::string& tag, std::string& value) {
    if (Failed()) return false;
    std::string open = std::string(tabs, '\t') + "<" + tag + ">";
    if (!LooksAt(open)) {
      return Fail("expected element <" + tag + "> indented by " + std::to_string(tabs) +
                  " tab(s) but found \"" + Visible(Peek(open.size() + 8)) + "\"");
    }
    std::string close = "</" + tag + ">\r\n";
    size_t start = FPos + open.size();
    size_t end = FText.find(close, start);
    if (end == std::string::npos) {
      return Fail("element <" + tag + "> is not closed by </" + tag + "> and CR LF");
    }
    value = FText.substr(start, end - start);
    FPos = end + close.size();
    return true;
  }

  bool Fail(const std::string& what) {
    if (!Failed()) FError = "line " + std::to_string(LineAt(FPos)) + ": " + what;
    return false;
  }

  // Text up to and including a terminator; false when the terminator never comes.
  bool Until(const std::string& terminator, std::string& text) {
    size_t end = FText.find(terminator, FPos);
    if (end == std::string::npos) return false;
    text = FText.substr(FPos, end - FPos);
    FPos = end + terminator.size();
    return true;
  }

 private:
  std::string Peek(size_t n) const { return FText.substr(FPos, n); }
  size_t LineAt(size_t pos) const {
    return 1 + static_cast<size_t>(std::count(FText.begin(), FText.begin() + pos, '\n'));
  }
  static std::string Visible(const std::string& s) {
    std::string out;
    for (char c : s) {
      if (c == '\t')
        out += "\\t";
      else if (c == '\r')
        out += "\\r";
      else if (c == '\n')
        out += "\\n";
      else
        out += c;
    }
    return out;
  }

  const std::string& FText;
  size_t FPos = 0;
  std::string FError;
};

void ReadHeader(TReader& r, TRequest& req) {
  r.Expect("\t<reqheader>\r\n");
  for (const char* tag : kHeaderTags) {
    std::string value;
    if (!r.Element(2, tag, value)) return;
    req.Header.emplace_back(tag, value);
  }
  if (req.HeaderValue("prodsmname") != "zel") r.Fail("<prodsmname> must be \"zel\"");
  for (const char* flag : {"isnb", "firstrunflag"}) {
    std::string v = req.HeaderValue(flag);
    if (v != "0" && v != "1")
      r.Fail(std::string("<") + flag + "> must be 0 or 1, not \"" + v + "\"");
  }
  if (!IsDigits(req.HeaderValue("ifscale"))) r.Fail("<ifscale> must be a whole number");
  if (r.LooksAt("\t\t<clientdebug>")) {
    std::string value;
    if (!r.Element(2, "clientdebug", value)) return;
    if (value != "1") r.Fail("<clientdebug> is only ever sent as 1");
    req.ClientDebug = true;
  }
  std::string list;
  if (!r.Element(2, "phsuppmd5list", list)) return;
  // "#" and 32 upper-case hexadecimal digits, once or twice.
  bool good = list.size() % 33 == 0 && list.size() <= 66;
  for (size_t i = 0; good && i < list.size(); i += 33) {
    good = list[i] == '#' && IsUpperHex(list.substr(i + 1, 32));
  }
  if (!good)
    r.Fail("<phsuppmd5list> must be empty or \"#\" and 32 upper-case hex digits, once or twice");
  req.Header.emplace_back("phsuppmd5list", list);
  r.Expect("\t</reqheader>\r\n");
}

void ReadDevice(TReader& r, TRequest& req) {
  TRequestDevice d;
  std::string* fields[] = {nullptr,          &d.DevUid,  &d.ClassGuid,  &d.HardwareIds,
                           &d.CompatibleIds, &d.Date,    &d.Version,    &d.InfFile,
                           &d.InfSection,    &d.DevName, &d.VendorName, &d.ClassName};
  std::string id;
  if (!r.Expect("\t\t<dev>\r\n")) return;
  for (size_t i = 0; i < std::size(kDeviceTags); ++i) {
    if (!r.Element(3, kDeviceTags[i], i == 0 ? id : *fields[i])) return;
  }
  int expected = static_cast<int>(req.Devices.size()) + 1;
  if (id != std::to_string(expected)) {
    r.Fail("<id> of device " + std::to_string(expected) + " is \"" + id + "\"");
    return;
  }
  d.Id = expected;
  if (r.LooksAt("\t\t\t<liinfo>")) {
    TLastInstall li;
    std::string* liFields[] = {&li.RDate, &li.ADate, &li.Rank, &li.ICode, &li.IMsg};
    r.Expect("\t\t\t<liinfo>\r\n");
    for (size_t i = 0; i < std::size(kLastInstallTags); ++i) {
      if (!r.Element(4, kLastInstallTags[i], *liFields[i])) return;
    }
    if (!IsDigits(li.ICode) || li.ICode.size() > 10 || std::stoull(li.ICode) > 4294967295ULL) {
      r.Fail("<icode> must be an unsigned 32-bit decimal number, not \"" + li.ICode + "\"");
      return;
    }
    if (!r.Expect("\t\t\t</liinfo>\r\n")) return;
    d.LastInstall = li;
  }
  if (!r.Element(3, "instrankint", d.InstRankInt) || !r.Element(3, "instrankhex", d.InstRankHex)) {
    return;
  }
  if (!IsDigits(d.InstRankInt)) r.Fail("<instrankint> must be a decimal number");
  if (d.InstRankHex.size() != 8 || !IsUpperHex(d.InstRankHex)) {
    r.Fail("<instrankhex> must be 8 upper-case hexadecimal digits");
  }
  if (d.LastInstall) {
    r.Element(3, "tinst", d.InstalledRow);
  } else if (r.LooksAt("\t\t\t<tinst>")) {
    r.Fail("<tinst> without <liinfo>");
  }
  r.Expect("\t\t</dev>\r\n\r\n");
  req.Devices.push_back(std::move(d));
}

void ReadDeviceList(TReader& r, TRequest& req) {
  r.Expect("\t<devlist>\r\n");
  while (!r.Failed() && r.LooksAt("\t\t<dev>")) ReadDevice(r, req);
  if (r.Failed()) return;
  if (r.LooksAt("\t<instrepex>")) {
    r.Expect("\t<instrepex>");
    std::string report;
    if (!r.Until("\t</instrepex>\r\n\r\n", report)) {
      r.Fail("<instrepex> is not closed by \"\\t</instrepex>\\r\\n\\r\\n\"");
      return;
    }
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < report.size()) {
      size_t end = report.find("\r\n", pos);
      if (end == std::string::npos) {
        r.Fail("the last line of <instrepex> has no CR LF");
        return;
      }
      lines.push_back(report.substr(pos, end - pos));
      pos = end + 2;
    }
    req.InstallReport = std::move(lines);
  }
  r.Expect("\t</devlist>\r\n");
}

void ReadDriverRequest(TReader& r, TRequest& req) {
  r.Expect("\t<drvreqdata>\r\n");
  for (const char* tag : kDriverRequestTags) {
    std::string value;
    if (!r.Element(2, tag, value)) return;
    req.DriverRequest.emplace_back(tag, value);
  }
  r.Expect("\t</drvreqdata>\r\n");
}

}  // namespace

std::string TRequest::HeaderValue(const std::string& tag) const {
  for (const auto& [name, value] : Header) {
    if (name == tag) return value;
  }
  return {};
}

TParseResult ParseRequest(const std::string& text, TRequestKind kind) {
  TParseResult result;
  result.Request.Kind = kind;
  TReader r(text);
  r.Expect("<userreq>\r\n");
  ReadHeader(r, result.Request);
  if (!r.Failed()) {
    if (kind == TRequestKind::Scan) {
      if (r.LooksAt("\t<drvreqdata>")) r.Fail("a driver request was sent to the scan address");
      ReadDeviceList(r, result.Request);
    } else {
      if (r.LooksAt("\t<devlist>")) r.Fail("a scan request was sent to the driver-request address");
      ReadDriverRequest(r, result.Request);
    }
  }
  r.Expect("</userreq>\r\n");
  if (!r.Failed() && !r.AtEnd()) r.Fail("text follows </userreq>");
  result.Ok = !r.Failed();
  result.Error = r.Error();
  return result;
}

std::vector<std::string> SplitIdList(const std::string& joined) {
  std::vector<std::string> ids;
  size_t pos = 0;
  while (pos < joined.size()) {
    size_t end = joined.find(", ", pos);
    if (end == std::string::npos) end = joined.size();
    if (end > pos) ids.push_back(joined.substr(pos, end - pos));
    pos = end + 2;
  }
  return ids;
}

}  // namespace zel::refsvc
