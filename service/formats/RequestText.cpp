/*
 * Assembles the text of the service requests: a header block, a device-list block or a
 * driver-request block, and BuildUserReq wraps one header and one body. Element appends each
 * tab-indented element line in place, with values inserted unescaped. The device list numbers
 * devices from 1 in input order. A device that carries an installed-list row has that row parsed
 * by RegList1_GetItem into an <liinfo> block, and the raw row is repeated in <tinst>.
 */
#include "service/formats/RequestText.h"

#include "service/formats/RegListRows.h"

namespace zel {
namespace {

// Appended in place: a device list of a few hundred devices has thousands of elements, and
// each temporary string is a heap allocation.
void Element(std::wstring& s, int tabs, const wchar_t* tag, const std::wstring& value) {
  s.append(static_cast<size_t>(tabs), L'\t');
  s += L'<';
  s += tag;
  s += L'>';
  s += value;
  s += L"</";
  s += tag;
  s += L">\r\n";
}

}  // namespace

// Adding 95 before dividing by 96 rounds up for non-negative input: 120 gives 12095 / 96 = 125,
// and 97 gives 9795 / 96 = 102 (101.04 rounded up).
int ScreenScalePercent(int logPixelsY) { return (logPixelsY * 100 + 95) / 96; }

std::wstring PhSuppMD5ListLine(const std::wstring& list) {
  return L"<phsuppmd5list>" + list + L"</phsuppmd5list>\r\n";
}

std::wstring BuildReqHeaderText(const TReqHeaderValues& v) {
  std::wstring s = L"\t<reqheader>\r\n";
  Element(s, 2, L"compmanuf", v.CompManuf);
  Element(s, 2, L"compmodel", v.CompModel);
  // The flag is sent as the digit 1 or 0.
  Element(s, 2, L"isnb", v.IsLaptop ? L"1" : L"0");
  Element(s, 2, L"cpumodel", v.CPUName);
  Element(s, 2, L"cpusn", v.CPUSerial);
  Element(s, 2, L"ramamount", v.PhysMem);
  // Product name first, then manufacturer, with one space between them; two empty fields still
  // give a single space.
  Element(s, 2, L"mbmodel", v.MBProdName + L" " + v.MBManuf);
  Element(s, 2, L"mbsn", v.MBSerial);
  Element(s, 2, L"biosversion", v.BIOSVersion);
  Element(s, 2, L"biossn", v.BIOSSerial);
  Element(s, 2, L"hddmodel", v.HDDModel);
  Element(s, 2, L"hddsn", v.HDDSerial);
  Element(s, 2, L"osfullname", v.OSFullName);
  Element(s, 2, L"osvers", v.MajorVers + L"." + v.MinorVers);
  Element(s, 2, L"osarch", v.Is3264);
  Element(s, 2, L"oslang", v.OSLang);
  Element(s, 2, L"osuser", v.SysUserName);
  Element(s, 2, L"ifscale", std::to_wstring(v.IfScale));
  // A fixed value, so it is written literally instead of going through Element.
  s += L"\t\t<prodsmname>zel</prodsmname>\r\n";
  Element(s, 2, L"prodvers", v.LVers);
  Element(s, 2, L"ifacelang", v.IfaceLang);
  Element(s, 2, L"firstrundate", v.FirstRunDate);
  Element(s, 2, L"firstrunflag", v.FirstRunFlag ? L"1" : L"0");
  Element(s, 2, L"reqdate", v.ReqDate);
  Element(s, 2, L"timezone", v.TimeZone);
  Element(s, 2, L"affn", v.Partner);
  Element(s, 2, L"trn", v.Subtrack);
  Element(s, 2, L"iid", v.InstallID);
  if (v.ClientDebug) s += L"\t\t<clientdebug>1</clientdebug>\r\n";
  // PhSuppMD5ListLine has no indentation of its own, so the two tabs are added here.
  if (v.WithPhSuppList) s += L"\t\t" + PhSuppMD5ListLine(v.PhSuppMD5List);
  s += L"\t</reqheader>\r\n";
  return s;
}

std::wstring BuildReqDevListText(const std::vector<TReqDevice>& devices,
                                 const std::optional<std::vector<std::wstring>>& installReport) {
  std::wstring s = L"\t<devlist>\r\n";
  // Ids run 1..n in the order of `devices`; MergeAnswerItems accepts only answer items whose id
  // falls in this range.
  int id = 0;
  for (const TReqDevice& d : devices) {
    s += L"\t\t<dev>\r\n";
    Element(s, 3, L"id", std::to_wstring(++id));
    Element(s, 3, L"devuid", d.DeviceUID);
    Element(s, 3, L"cguid", d.ClassGUID);
    Element(s, 3, L"hwid", d.HardwareID);
    Element(s, 3, L"compid", d.CompatibleIDS);
    Element(s, 3, L"date", d.DriverDate);
    Element(s, 3, L"vers", d.DriverVersion);
    Element(s, 3, L"inffile", d.LocInfPath);
    Element(s, 3, L"infsect", d.LocInfSection);
    Element(s, 3, L"devname", d.DevName);
    Element(s, 3, L"venname", d.ProviderName);
    Element(s, 3, L"clgname", d.ClassName);
    if (!d.InstalledRow.empty()) {
      // No log sink is passed, so a bad day field falls back silently to the zero date. An
      // EConvertError from a non-numeric run is not caught here and leaves this function.
      const TRegListItem row = RegList1_GetItem(d.InstalledRow);
      s += L"\t\t\t<liinfo>\r\n";
      Element(s, 4, L"rdate", row.DrvDate);
      // Written as yyyy-mm-dd; a row whose day could not be read shows the zero date.
      Element(s, 4, L"adate", FormatDayNumber(row.EntryDay));
      Element(s, 4, L"rank", row.Rank);
      Element(s, 4, L"icode", std::to_wstring(row.Code));
      Element(s, 4, L"imsg", row.Text);
      s += L"\t\t\t</liinfo>\r\n";
    }
    Element(s, 3, L"instrankint", d.DrvInstRankInt);
    Element(s, 3, L"instrankhex", d.DrvInstRankHex);
    // The raw row follows the rank elements, so it repeats the <liinfo> values in their joined
    // form.
    if (!d.InstalledRow.empty()) Element(s, 3, L"tinst", d.InstalledRow);
    s += L"\t\t</dev>\r\n\r\n";
  }
  // A report that exists but is empty still produces an empty <instrepex> element. Its lines are
  // not indented, and the first one follows the opening tag on the same line.
  if (installReport) {
    s += L"\t<instrepex>";
    for (const std::wstring& line : *installReport) s += line + L"\r\n";
    s += L"\t</instrepex>\r\n\r\n";
  }
  s += L"\t</devlist>\r\n";
  return s;
}

// An empty vector gives an empty string, and two empty lines give a single comma; only exactly one
// empty line gives the two quote characters.
std::wstring DelimitedText(const std::vector<std::wstring>& lines) {
  if (lines.size() == 1 && lines[0].empty()) return L"\"\"";
  std::wstring out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += L',';
    const std::wstring& line = lines[i];
    bool quote = false;
    for (wchar_t c : line)
      if (c == L'"' || c == L',' || (c >= 1 && c <= 32)) quote = true;
    if (!quote) {
      out += line;
      continue;
    }
    out += L'"';
    for (wchar_t c : line) {
      // Each quote is doubled inside the quoted form: he"y becomes "he""y".
      if (c == L'"') out += L'"';
      out += c;
    }
    out += L'"';
  }
  return out;
}

std::wstring BuildDrvReqDataText(const TDrvReqData& d) {
  std::wstring s = L"\t<drvreqdata>\r\n";
  Element(s, 2, L"dgroup", d.Group);
  Element(s, 2, L"dvendor", d.Vendor);
  Element(s, 2, L"dos", d.OS);
  Element(s, 2, L"dmodel", d.Model);
  // The description lines become a single comma-joined value, so the element stays on one line.
  Element(s, 2, L"ddescr", DelimitedText(d.DescrLines));
  s += L"\t</drvreqdata>\r\n";
  return s;
}

std::wstring BuildUserReq(const std::wstring& header, const std::wstring& body) {
  return L"<userreq>\r\n" + header + body + L"</userreq>\r\n";
}

}  // namespace zel
