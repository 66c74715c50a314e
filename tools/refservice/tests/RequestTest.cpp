#include <gtest/gtest.h>

#include "Peer.h"
#include "Request.h"

namespace zel::refsvc::test {
namespace {

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  size_t p = s.find(from);
  if (p == std::string::npos)
    ADD_FAILURE() << "fixture lacks " << from;
  else
    s.replace(p, from.size(), to);
  return s;
}

TEST(Request, ReadsAScanRequest) {
  std::vector<TTestDevice> devices(2);
  devices[0].HardwareIds = "PCI\\VEN_10EC&DEV_8168&SUBSYS_81681849, PCI\\VEN_10EC&DEV_8168";
  devices[0].Name = "Name with <angle> & ampersand\r\nand a line break";
  devices[1].WithLastInstall = true;
  std::vector<std::string> report = {"Recheck files started: 2026-12-13",
                                     "File: a.zip, status: fsGood"};
  TParseResult r =
      ParseRequest(ScanRequest(devices, &report, RequestHeader(true, "")), TRequestKind::Scan);
  ASSERT_TRUE(r.Ok) << r.Error;
  const TRequest& q = r.Request;
  EXPECT_TRUE(q.ClientDebug);
  EXPECT_EQ("J\xC3\xB6rg", q.HeaderValue("osuser"));
  EXPECT_EQ("Model 7 <rev. A&B>", q.HeaderValue("compmodel"));
  ASSERT_EQ(2u, q.Devices.size());
  EXPECT_EQ(devices[0].Name, q.Devices[0].DevName);
  EXPECT_EQ((std::vector<std::string>{"PCI\\VEN_10EC&DEV_8168&SUBSYS_81681849",
                                      "PCI\\VEN_10EC&DEV_8168"}),
            SplitIdList(q.Devices[0].HardwareIds));
  EXPECT_FALSE(q.Devices[0].LastInstall);
  ASSERT_TRUE(q.Devices[1].LastInstall);
  EXPECT_EQ("3758096907", q.Devices[1].LastInstall->ICode);
  EXPECT_FALSE(q.Devices[1].InstalledRow.empty());
  ASSERT_TRUE(q.InstallReport);
  EXPECT_EQ(report, *q.InstallReport);
}

TEST(Request, EmptyListsAndTheDriverRequest) {
  std::vector<std::string> emptyReport;
  EXPECT_TRUE(ParseRequest(ScanRequest({}), TRequestKind::Scan).Ok);
  TParseResult withReport = ParseRequest(ScanRequest({}, &emptyReport), TRequestKind::Scan);
  ASSERT_TRUE(withReport.Ok) << withReport.Error;
  EXPECT_TRUE(withReport.Request.InstallReport && withReport.Request.InstallReport->empty());
  std::string digests = "#" + std::string(32, 'A') + "#" + std::string(32, '0');
  EXPECT_TRUE(
      ParseRequest(ScanRequest({}, nullptr, RequestHeader(false, digests)), TRequestKind::Scan).Ok);

  TParseResult d = ParseRequest(DriverRequestText(), TRequestKind::DriverRequest);
  ASSERT_TRUE(d.Ok) << d.Error;
  ASSERT_EQ(5u, d.Request.DriverRequest.size());
  EXPECT_EQ("dmodel", d.Request.DriverRequest[3].first);
  EXPECT_EQ("X-1", d.Request.DriverRequest[3].second);
}

TEST(Request, NamesTheLineOfALayoutFault) {
  TTestDevice device;
  device.WithLastInstall = true;
  const std::string scan = ScanRequest({device, TTestDevice()});
  struct TCase {
    const char* Name;
    std::string Text;
    TRequestKind Kind;
    const char* Expect;  // part of the error text
  } cases[] = {
      {"element missing", Replace(scan, "\t\t<cpusn>BFEBFBFF000906EA</cpusn>\r\n", ""),
       TRequestKind::Scan, "line 7: expected element <cpusn>"},
      {"elements swapped",
       Replace(scan, "\t\t<isnb>1</isnb>\r\n\t\t<cpumodel>Sample CPU @ 2.40GHz</cpumodel>\r\n",
               "\t\t<cpumodel>Sample CPU @ 2.40GHz</cpumodel>\r\n\t\t<isnb>1</isnb>\r\n"),
       TRequestKind::Scan, "line 5: expected element <isnb>"},
      {"LF without CR",
       Replace(scan, "<ramamount>8192</ramamount>\r\n", "<ramamount>8192</ramamount>\n"),
       TRequestKind::Scan, "<ramamount> is not closed"},
      {"one tab too few", Replace(scan, "\t\t\t<devuid>", "\t\t<devuid>"), TRequestKind::Scan,
       "<devuid> indented by 3"},
      {"no blank line after a device", Replace(scan, "\t\t</dev>\r\n\r\n", "\t\t</dev>\r\n"),
       TRequestKind::Scan, "\\t\\t</dev>\\r\\n\\r\\n"},
      {"ids out of step", Replace(scan, "<id>2</id>", "<id>3</id>"), TRequestKind::Scan,
       "<id> of device 2"},
      {"negative install code",
       Replace(scan, "<icode>3758096907</icode>", "<icode>-536870389</icode>"), TRequestKind::Scan,
       "<icode> must be an unsigned"},
      {"tinst without liinfo",
       ScanRequest({TTestDevice()})
           .insert(ScanRequest({TTestDevice()}).find("\t\t</dev>"), "\t\t\t<tinst>x</tinst>\r\n"),
       TRequestKind::Scan, "<tinst> without <liinfo>"},
      {"lower-case digest list",
       ScanRequest({}, nullptr, RequestHeader(false, "#" + std::string(32, 'a'))),
       TRequestKind::Scan, "<phsuppmd5list>"},
      {"wrong product name",
       Replace(scan, "<prodsmname>zel</prodsmname>", "<prodsmname>Zel</prodsmname>"),
       TRequestKind::Scan, "<prodsmname>"},
      {"text after the end", scan + "\r\n", TRequestKind::Scan, "text follows </userreq>"},
      {"last line cut", scan.substr(0, scan.size() - 2), TRequestKind::Scan, "</userreq>"},
      {"driver request at the scan address", DriverRequestText(), TRequestKind::Scan,
       "driver request was sent to the scan"},
      {"scan at the driver-request address", scan, TRequestKind::DriverRequest,
       "scan request was sent"},
  };
  for (const auto& c : cases) {
    TParseResult r = ParseRequest(c.Text, c.Kind);
    EXPECT_FALSE(r.Ok) << c.Name;
    EXPECT_NE(std::string::npos, r.Error.find(c.Expect)) << c.Name << ": " << r.Error;
  }
}

}  // namespace
}  // namespace zel::refsvc::test
