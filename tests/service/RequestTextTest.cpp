/*
 * Pins the exact request text: the header from TReqHeaderValues, the device list with its optional
 * installed-row and install-report parts, the driver-request body with its comma-delimited
 * description, and the API and site addresses built from templates and language IDs. All text is
 * tab-indented and CRLF-terminated, and the values are written unescaped. Because whole strings
 * are compared, any change of order, indentation or line ending fails.
 */
#include "service/formats/RequestText.h"

#include <gtest/gtest.h>

#include "service/formats/ApiUrl.h"
#include "service/formats/RegListRows.h"

namespace zel {
namespace {

// Every field is filled, so each header tag has a value to show.
TReqHeaderValues SampleHeader() {
  TReqHeaderValues v;
  v.CompManuf = L"Maker";
  v.CompModel = L"Model <X>";
  v.IsLaptop = true;
  v.CPUName = L"CPU";
  v.CPUSerial = L"C1";
  v.PhysMem = L"4096";
  v.MBProdName = L"Board";
  v.MBManuf = L"BoardMaker";
  v.MBSerial = L"M1";
  v.BIOSVersion = L"1.0";
  v.BIOSSerial = L"B1";
  v.HDDModel = L"Disk";
  v.HDDSerial = L"D1";
  v.OSFullName = L"Windows 7 Professional";
  v.MajorVers = L"6";
  v.MinorVers = L"1";
  v.Is3264 = L"64";
  v.OSLang = L"ENU";
  v.SysUserName = L"J\u00F6rg";
  v.IfScale = 125;
  v.LVers = L"1.0.0";
  v.IfaceLang = L"English (US)";
  v.FirstRunDate = L"2026-12-01 10:00:00 GMT+1";
  v.FirstRunFlag = false;
  v.ReqDate = L"2026-12-13 01:02:03";
  v.TimeZone = L"GMT+1";
  v.Partner = L"p1";
  v.Subtrack = L"t1";
  v.InstallID = L"0123456789ABCDEF0123456789ABCDEF";
  return v;
}

TEST(RequestText, HeaderLineByLine) {
  TReqHeaderValues v = SampleHeader();
  // mbmodel joins the board name and maker with a space, osvers joins major and minor versions
  // with a dot, and true flags print as 1. prodsmname is always "zel" and does not come from the
  // values. phsuppmd5list is written even when it is empty.
  const std::wstring expected =
      L"\t<reqheader>\r\n"
      L"\t\t<compmanuf>Maker</compmanuf>\r\n"
      L"\t\t<compmodel>Model <X></compmodel>\r\n"
      L"\t\t<isnb>1</isnb>\r\n"
      L"\t\t<cpumodel>CPU</cpumodel>\r\n"
      L"\t\t<cpusn>C1</cpusn>\r\n"
      L"\t\t<ramamount>4096</ramamount>\r\n"
      L"\t\t<mbmodel>Board BoardMaker</mbmodel>\r\n"
      L"\t\t<mbsn>M1</mbsn>\r\n"
      L"\t\t<biosversion>1.0</biosversion>\r\n"
      L"\t\t<biossn>B1</biossn>\r\n"
      L"\t\t<hddmodel>Disk</hddmodel>\r\n"
      L"\t\t<hddsn>D1</hddsn>\r\n"
      L"\t\t<osfullname>Windows 7 Professional</osfullname>\r\n"
      L"\t\t<osvers>6.1</osvers>\r\n"
      L"\t\t<osarch>64</osarch>\r\n"
      L"\t\t<oslang>ENU</oslang>\r\n"
      L"\t\t<osuser>J\u00F6rg</osuser>\r\n"
      L"\t\t<ifscale>125</ifscale>\r\n"
      L"\t\t<prodsmname>zel</prodsmname>\r\n"
      L"\t\t<prodvers>1.0.0</prodvers>\r\n"
      L"\t\t<ifacelang>English (US)</ifacelang>\r\n"
      L"\t\t<firstrundate>2026-12-01 10:00:00 GMT+1</firstrundate>\r\n"
      L"\t\t<firstrunflag>0</firstrunflag>\r\n"
      L"\t\t<reqdate>2026-12-13 01:02:03</reqdate>\r\n"
      L"\t\t<timezone>GMT+1</timezone>\r\n"
      L"\t\t<affn>p1</affn>\r\n"
      L"\t\t<trn>t1</trn>\r\n"
      L"\t\t<iid>0123456789ABCDEF0123456789ABCDEF</iid>\r\n"
      L"\t\t<phsuppmd5list></phsuppmd5list>\r\n"
      L"\t</reqheader>\r\n";
  EXPECT_EQ(BuildReqHeaderText(v), expected);

  // The clientdebug line appears only when ClientDebug is set. It goes between iid and
  // phsuppmd5list.
  v.ClientDebug = true;
  v.FirstRunFlag = true;
  v.PhSuppMD5List = L"#D41D8CD98F00B204E9800998ECF8427E";
  const std::wstring debug = BuildReqHeaderText(v);
  EXPECT_NE(debug.find(L"\t\t<firstrunflag>1</firstrunflag>\r\n"), std::wstring::npos);
  EXPECT_NE(debug.find(L"\t\t<iid>0123456789ABCDEF0123456789ABCDEF</iid>\r\n"
                       L"\t\t<clientdebug>1</clientdebug>\r\n"
                       L"\t\t<phsuppmd5list>#D41D8CD98F00B204E9800998ECF8427E</phsuppmd5list>\r\n"
                       L"\t</reqheader>\r\n"),
            std::wstring::npos);
}

TEST(RequestText, ScreenScaleRoundsUp) {
  // Scale is dpi * 100 / 96 rounded up: 97 gives 101.04, which becomes 102, and 72 gives exactly
  // 75.
  const int cases[][2] = {{96, 100}, {120, 125}, {144, 150}, {97, 102}, {192, 200}, {72, 75}};
  for (const auto& c : cases) EXPECT_EQ(ScreenScalePercent(c[0]), c[1]) << c[0];
}

// A device with fixed IDs, a caller-chosen name and an optional installed-list row.
TReqDevice Device(const std::wstring& name, const std::wstring& row = L"") {
  TReqDevice d;
  d.DeviceUID = L"PCI\\VEN_10EC&DEV_8168\\4&1";
  d.ClassGUID = L"{4D36E972-E325-11CE-BFC1-08002BE10318}";
  d.HardwareID = L"PCI\\VEN_10EC&DEV_8168, PCI\\VEN_10EC";
  d.CompatibleIDS = L"PCI\\CC_0200";
  d.DriverDate = L"6-21-2006";
  d.DriverVersion = L"5.1.0";
  d.LocInfPath = L"oem3.inf";
  d.LocInfSection = L"RTL8168.ndi";
  d.DevName = name;
  d.ProviderName = L"Realtek";
  d.ClassName = L"Network adapters";
  d.DrvInstRankInt = L"4294967295";
  d.DrvInstRankHex = L"FFFFFFFF";
  d.InstalledRow = row;
  return d;
}

TEST(RequestText, DeviceListExactly) {
  // With no report the instrepex block is omitted. Report lines are written each ending in CRLF.
  // An empty report still writes both tags, and the closing tag always starts with a tab and is
  // followed by a blank line.
  EXPECT_EQ(BuildReqDevListText({}, std::nullopt), L"\t<devlist>\r\n\t</devlist>\r\n");
  EXPECT_EQ(BuildReqDevListText({}, std::vector<std::wstring>{L"line 1", L"line 2"}),
            L"\t<devlist>\r\n\t<instrepex>line 1\r\nline 2\r\n\t</instrepex>\r\n\r\n"
            L"\t</devlist>\r\n");
  EXPECT_EQ(BuildReqDevListText({}, std::vector<std::wstring>{}),
            L"\t<devlist>\r\n\t<instrepex>\t</instrepex>\r\n\r\n\t</devlist>\r\n");

  // The entry day is the day number of 2026-12-01, which must come back formatted as adate.
  const std::wstring row = L"PCI\\VEN_10EC&DEV_8168\\4&1###2016-11-05###FF01###3758096907###"
                           L"failed###" + std::to_wstring(DayNumber(2026, 12, 1));
  const std::wstring text =
      BuildReqDevListText({Device(L"Fast & <Gigabit>"), Device(L"Second", row)}, std::nullopt);
  // Device ids count from 1 and each dev block ends with a blank line. Only the device with an
  // installed row gets liinfo: rdate is the row's date field, adate its formatted day, then rank,
  // code and text, and tinst repeats the whole row after the rank lines. The '&', '<' and '>' in
  // the name pass through unescaped.
  const std::wstring expected =
      L"\t<devlist>\r\n"
      L"\t\t<dev>\r\n"
      L"\t\t\t<id>1</id>\r\n"
      L"\t\t\t<devuid>PCI\\VEN_10EC&DEV_8168\\4&1</devuid>\r\n"
      L"\t\t\t<cguid>{4D36E972-E325-11CE-BFC1-08002BE10318}</cguid>\r\n"
      L"\t\t\t<hwid>PCI\\VEN_10EC&DEV_8168, PCI\\VEN_10EC</hwid>\r\n"
      L"\t\t\t<compid>PCI\\CC_0200</compid>\r\n"
      L"\t\t\t<date>6-21-2006</date>\r\n"
      L"\t\t\t<vers>5.1.0</vers>\r\n"
      L"\t\t\t<inffile>oem3.inf</inffile>\r\n"
      L"\t\t\t<infsect>RTL8168.ndi</infsect>\r\n"
      L"\t\t\t<devname>Fast & <Gigabit></devname>\r\n"
      L"\t\t\t<venname>Realtek</venname>\r\n"
      L"\t\t\t<clgname>Network adapters</clgname>\r\n"
      L"\t\t\t<instrankint>4294967295</instrankint>\r\n"
      L"\t\t\t<instrankhex>FFFFFFFF</instrankhex>\r\n"
      L"\t\t</dev>\r\n\r\n"
      L"\t\t<dev>\r\n"
      L"\t\t\t<id>2</id>\r\n"
      L"\t\t\t<devuid>PCI\\VEN_10EC&DEV_8168\\4&1</devuid>\r\n"
      L"\t\t\t<cguid>{4D36E972-E325-11CE-BFC1-08002BE10318}</cguid>\r\n"
      L"\t\t\t<hwid>PCI\\VEN_10EC&DEV_8168, PCI\\VEN_10EC</hwid>\r\n"
      L"\t\t\t<compid>PCI\\CC_0200</compid>\r\n"
      L"\t\t\t<date>6-21-2006</date>\r\n"
      L"\t\t\t<vers>5.1.0</vers>\r\n"
      L"\t\t\t<inffile>oem3.inf</inffile>\r\n"
      L"\t\t\t<infsect>RTL8168.ndi</infsect>\r\n"
      L"\t\t\t<devname>Second</devname>\r\n"
      L"\t\t\t<venname>Realtek</venname>\r\n"
      L"\t\t\t<clgname>Network adapters</clgname>\r\n"
      L"\t\t\t<liinfo>\r\n"
      L"\t\t\t\t<rdate>2016-11-05</rdate>\r\n"
      L"\t\t\t\t<adate>2026-12-01</adate>\r\n"
      L"\t\t\t\t<rank>FF01</rank>\r\n"
      L"\t\t\t\t<icode>3758096907</icode>\r\n"
      L"\t\t\t\t<imsg>failed</imsg>\r\n"
      L"\t\t\t</liinfo>\r\n"
      L"\t\t\t<instrankint>4294967295</instrankint>\r\n"
      L"\t\t\t<instrankhex>FFFFFFFF</instrankhex>\r\n"
      L"\t\t\t<tinst>" + row + L"</tinst>\r\n"
      L"\t\t</dev>\r\n\r\n"
      L"\t</devlist>\r\n";
  EXPECT_EQ(text, expected);

  // A row whose day cannot be read reports the zero date.
  const std::wstring undated = BuildReqDevListText(
      {Device(L"x", L"PCI\\X###d###r###0###t###2026/12/01")}, std::nullopt);
  // An unreadable day formats kZeroDateDay, so 1899-12-30 is reported.
  EXPECT_NE(undated.find(L"\t\t\t\t<adate>1899-12-30</adate>\r\n"), std::wstring::npos);
}

TEST(RequestText, DriverRequestWithDelimitedDescription) {
  struct Case {
    std::vector<std::wstring> lines;
    const wchar_t* text;
  } cases[] = {
      {{}, L""},
      {{L""}, L"\"\""},
      {{L"one"}, L"one"},
      {{L"one", L"", L"two"}, L"one,,two"},
      {{L"two words", L"a,b", L"say \"hi\"", L"tab\there"},
       L"\"two words\",\"a,b\",\"say \"\"hi\"\"\",\"tab\there\""},
      {{L"\u00E9l\u00E8ve"}, L"\u00E9l\u00E8ve"},
  };
  for (const Case& c : cases) EXPECT_EQ(DelimitedText(c.lines), c.text) << c.text;

  TDrvReqData d{L"Network", L"Maker & Co", L"Windows 7", L"<M1>", {L"no driver", L"at all"}};
  // The header goes straight after the opening line with nothing added, so "H" meets the body's
  // tab directly.
  EXPECT_EQ(BuildUserReq(L"H", BuildDrvReqDataText(d)),
            L"<userreq>\r\nH\t<drvreqdata>\r\n"
            L"\t\t<dgroup>Network</dgroup>\r\n"
            L"\t\t<dvendor>Maker & Co</dvendor>\r\n"
            L"\t\t<dos>Windows 7</dos>\r\n"
            L"\t\t<dmodel><M1></dmodel>\r\n"
            L"\t\t<ddescr>\"no driver\",\"at all\"</ddescr>\r\n"
            L"\t</drvreqdata>\r\n</userreq>\r\n");
}

TEST(ApiUrl, AddressesFromTemplatesMarkersAndFlags) {
  TApiUrlInputs in;
  in.ScanAPIHost = L"http://127.0.0.1:8642";
  in.ScanAPIHostDev = L"http://127.0.0.1:8643";
  in.ScanAPIURI = L"/api/[APIVERS]/scan?v=[PVERS]&hash=[HASH]&lang=[IFLANG]";
  in.DrvReqURI = L"/api/[APIVERS]/drvreq?v=[PVERS]&p=[PVERS]";
  in.ProjURL = L"http://127.0.0.1:8642/site/";
  in.InstallID = L"ABC";
  in.LVers = L"1.2.3";
  in.IDLang = 2;
  // [PVERS] is replaced at every place it appears, as the driver template shows twice. The scan
  // template gives lang=en for IDLang 2.
  EXPECT_EQ(BuildApiURL(in, kApiKindScan, false),
            L"http://127.0.0.1:8642/api/1/scan?v=1.2.3&hash=ABC&lang=en");
  EXPECT_EQ(BuildApiURL(in, kApiKindDrvReq, false),
            L"http://127.0.0.1:8642/api/1/drvreq?v=1.2.3&p=1.2.3");
  in.DevHost = true;
  in.DebugMode = true;
  in.BetaDb = true;
  in.IDLang = 18;
  // With the dev-host and flag options on and the last argument true, the host becomes
  // ScanAPIHostDev and silent, debug and betadb are added in that order.
  EXPECT_EQ(BuildApiURL(in, kApiKindScan, true),
            L"http://127.0.0.1:8643/api/1/scan?v=1.2.3&hash=ABC&lang=ru&silent=1&debug=1&betadb=1");

  // IDs 1 and 2 both map to en, and 0 and 19 give an empty code.
  const wchar_t* codes[] = {L"",   L"en", L"en", L"de", L"es", L"fr", L"it", L"pl", L"pt", L"cs",
                            L"nl", L"se", L"fi", L"no", L"tr", L"ko", L"cn", L"ja", L"ru", L""};
  for (int id = 0; id <= 19; ++id) EXPECT_EQ(WebLangCode(id), codes[id]) << id;

  in.IDLang = 3;
  // Site addresses add "?setlang=<code>&redir=<path>" to the base. In the last one the final
  // argument is percent-escaped ('+', '/' and '=' become %2B, %2F and %3D), while the redirect
  // path and its own query stay unescaped.
  EXPECT_EQ(HelpPageURL(in), L"http://127.0.0.1:8642/site/?setlang=de&redir=/support/");
  EXPECT_EQ(WebSiteURL(L"http://example.test/", 1), L"http://example.test/?setlang=en&redir=/");
  EXPECT_EQ(InternetProblemURL(in, 64, true, "U2VuZCBl+/=="),
            L"http://127.0.0.1:8642/site/?setlang=de&redir=/support/internet_issue/?pv=1.2.3"
            L"&sc=1&ecode=64&fr=1&em=U2VuZCBl%2B%2F%3D%3D");
}

}  // namespace
}  // namespace zel
