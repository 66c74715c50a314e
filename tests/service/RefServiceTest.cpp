// The client against the reference driver service: a scan request built from the fixture
// machine, and a driver request, must decode and read on the service side, and its answer must
// land in the right device records.
#include <gtest/gtest.h>

#include <set>

#include "core/Settings.h"
#include "devices/DevEnum.h"
#include "devices/SetupApi.h"
#include "scan/AnswerMerge.h"
#include "service/Digest.h"
#include "service/HttpRequest.h"
#include "service/PacketPipeline.h"
#include "service/RegList.h"
#include "service/RequestMessages.h"
#include "service/formats/RequestText.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

// Converts with the usual two calls: the first, with no output buffer, returns the byte count, and
// the second fills a string of that size. An empty input gives a count of 0 and an empty result.
// The tests use it to compare the service's stored copy of a request byte for byte with the wide
// text that was sent.
std::string Utf8(const std::wstring& s) {
  std::string out;
  int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0,
                              nullptr, nullptr);
  out.resize(static_cast<size_t>(n));
  WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &out[0], n, nullptr,
                      nullptr);
  return out;
}

// Each test reads the service state directory from ZEL_REFSERVICE_STATE and the service address
// from ZEL_REFSERVICE_URL. The faults file in that directory is emptied before and after every
// test, so a fault set by one test never reaches the next.
class RefService : public ::testing::Test {
 protected:
  void SetUp() override {
    FState = test::EnvPath(L"ZEL_REFSERVICE_STATE");
    // A fatal failure in SetUp stops the test before its body runs, so no test talks to the
    // service without a state directory.
    ASSERT_FALSE(FState.empty());
    test::WriteFileBytes(FState + L"\\faults", "");
    wchar_t buf[256] = L"";
    GetEnvironmentVariableW(L"ZEL_REFSERVICE_URL", buf, 256);
    FUrls.ScanAPIHost = buf;
    // BuildApiURL fills the bracketed markers: [APIVERS] becomes 1, [PVERS] becomes LVers, [HASH]
    // becomes InstallID and [IFLANG] becomes the web code of IDLang, so IDLang 1 gives lang=en.
    FUrls.ScanAPIURI = L"/api/[APIVERS]/scan?v=[PVERS]&hash=[HASH]&lang=[IFLANG]";
    FUrls.DrvReqURI = L"/api/[APIVERS]/drvreq?v=[PVERS]&hash=[HASH]&lang=[IFLANG]";
    FUrls.LVers = L"1.0.0.1";
    FUrls.InstallID = L"0123456789ABCDEF0123456789ABCDEF";
    FUrls.IDLang = 1;

    // The settings live under a test-only HKCU key that TearDown deletes. The partner and model
    // values carry '&', '<' and '>', and the request text writes them unescaped, so the service
    // has to read them as they stand.
    FSettings.AppSettingsKey = L"Software\\ZelmarineTests\\RefService";
    FSettings.InstallID = FUrls.InstallID;
    FSettings.Partner = L"p & 1";
    // Stored in the settings so that BuildReqHeader reads it back as the first-run date.
    TSettingsStore::Of(FSettings).WriteFlagStr(L"firstrun", L"2026-12-01 10:00:00 GMT+1");
    FVars.AppName = L"zelmarine";
    FVars.LVers = FUrls.LVers;
    FVars.OSLang = L"ENU";
    FVars.UTimeZone = L"GMT+1";
    FVars.PTmpDir = FTmp.Path() + L"\\";
    // The key comes from this program's own SYSINTAPI_PUB resource, as in the product.
    FEnv = PacketEnvFrom(FVars);
    ASSERT_EQ(FEnv.ServiceKey.size(), 148u);
    FInfo.CompManuf = L"Sample Maker";
    FInfo.CompModel = L"Model <7> & co";
    FInfo.WindowsTypeEx.FullName = L"Windows 10 Pro 64-bit";
    FInfo.WindowsTypeEx.MajorVers = 10;
    FInfo.WindowsTypeEx.Is3264 = L"64";
    // The non-ASCII letter checks that the user name reaches the service intact as UTF-8.
    FInfo.SysUserName = L"T\u00C9ST-PC";
  }
  void TearDown() override {
    RegDeleteKeyW(HKEY_CURRENT_USER, FSettings.AppSettingsKey.c_str());
    test::WriteFileBytes(FState + L"\\faults", "");
  }

  std::wstring FState;
  test::TTempDir FTmp;
  TPacketEnv FEnv;
  TApiUrlInputs FUrls;
  TSettings FSettings;
  TSysVars FVars;
  TSysInfo FInfo;
};

TEST_F(RefService, ScanOfTheFixtureMachineIsReadAndAnswered) {
  ASSERT_TRUE(LoadSetupApi());
  TDrvList devices;
  TGUIDList classes;
  std::wstring level;
  TPlainDevListView view;
  BuildDevList(devices, classes, level, view);
  // At least 250 devices, so devices[3] below always exists.
  ASSERT_GE(devices.Count(), 250);

  // One device installed before, and an install report to carry.
  const TRegListEnv installed = InstalledListEnv(FSettings, FVars);
  RegList1_AddUniqItem(installed, devices[3].DeviceUID, L"2016-11-05", L"FF01", 3758096907u,
                       L"failed & <retried>");
  // BuildReqDevList reads this report file into the device list.
  test::WriteFileBytes(FTmp.File(L"instreport.txt"), "2026-12-13 01:00:00 installed x\r\n");

  const std::wstring request =
      BuildUserReq(BuildReqHeader(FInfo, FVars, FSettings, TSettingsStore::Of(FSettings),
                                  L"English (US)", false, true),
                   BuildReqDevList(devices, installed, FTmp.File(L"instreport.txt")));
  ASSERT_NE(request.find(L"<icode>3758096907</icode>"), std::wstring::npos);

  TErrInfo info;
  std::wstring answer;
  // The service stores each request it decodes under requests\last-<kind>.txt. Matching that copy
  // with the UTF-8 of the built text shows that the whole encode and decode path loses nothing.
  ClientDataSend(FEnv, FUrls, kApiKindScan, request, false, answer, info);
  ASSERT_EQ(info.ErrCode, 0) << info.ErrMsg;
  ASSERT_EQ(info.HttpCode, 200u);
  EXPECT_EQ(test::ReadFileBytes(FState + L"\\requests\\last-scan.txt"), Utf8(request));

  TServerAnswHeader header;
  ProcessServerAnswHeader(answer, header);
  // Zero or negative header codes count as success. On failure the message and the internal code
  // go into the test output.
  EXPECT_LE(header.ErrCode, 0) << header.ErrMsg << " (" << header.ApiIntErrCode << ")";
  EXPECT_EQ(header.iDevUIDsExpire, 30);

  // A device counts as offered when the merge filled its nDriverDate. Each offer must carry a URL,
  // a 32-character file hash, a remote hardware ID and a display date.
  const int items = MergeAnswerItems(answer, devices, classes, FSettings);
  EXPECT_GT(items, 0);
  int offered = 0;
  std::set<std::wstring> urls;
  for (const TDrvRec& rec : devices) {
    if (rec.nDriverDate.empty()) continue;
    ++offered;
    EXPECT_FALSE(rec.URL.empty()) << rec.DeviceUID;
    EXPECT_EQ(rec.RemFnHash.size(), 32u) << rec.DeviceUID;
    EXPECT_FALSE(rec.RemHWID.empty()) << rec.DeviceUID;
    EXPECT_NE(rec.FriendlynDriverDate, L"") << rec.DeviceUID;
    urls.insert(rec.URL);
  }
  // This equality holds only because the service answers with one item per device.
  EXPECT_EQ(offered, items);  // one item per device here
  ASSERT_FALSE(urls.empty());

  // The archive of the first offer downloads whole, through a cut and a resume.
  const TDrvRec* offer = nullptr;
  for (const TDrvRec& rec : devices)
    if (!rec.URL.empty()) {
      offer = &rec;
      break;
    }
  ASSERT_NE(offer, nullptr);
  // The faults file tells the service to cut the first download after 1000 bytes and to do so
  // once. Both runs expect error code 0. After the first run only the .part file exists, and the
  // second run must continue it and leave the whole file under its own name.
  test::WriteFileBytes(FState + L"\\faults", "cut_after=1000\ntimes=1\n");
  const std::wstring file = FTmp.File(L"archive.zip");
  for (int run = 0; run < 2; ++run) {
    THTTPRequest req;
    req.SetReqURL(offer->URL);
    req.SetReqMethod(rmGET);
    req.SetConnTimeOut(20000);
    req.SetSaveToFile(true);
    req.SetFileName(file);
    req.RunQuery();
    EXPECT_EQ(req.ReqErrCode(), 0) << req.ReqErrMsg();
    if (run == 0) {
      EXPECT_FALSE(test::FileExists(file));
      EXPECT_TRUE(test::FileExists(file + L".part"));
    }
  }
  ASSERT_TRUE(test::FileExists(file));
  EXPECT_FALSE(test::FileExists(file + L".part"));
  // RemFnSize is decimal text, so the byte count is compared as a string.
  EXPECT_EQ(std::to_wstring(test::ReadFileBytes(file).size()), offer->RemFnSize);
  EXPECT_EQ(MD5DigestToStr(MD5File(file)), offer->RemFnHash);
}

TEST_F(RefService, DriverRequestIsReadAndAnswered) {
  // The empty line and the quoted, comma-holding line test the delimited quoting of the
  // description on the service side.
  TDrvReqData data{L"Network adapters", L"Maker & Co", L"Windows 10", L"<M-1>",
                   {L"no driver found", L"", L"say \"hi\", please"}};
  const std::wstring request =
      BuildUserReq(BuildReqHeader(FInfo, FVars, FSettings, TSettingsStore::Of(FSettings),
                                  L"English (US)", true, true),
                   BuildDrvReqDataText(data));
  TErrInfo info;
  std::wstring answer;
  ClientDataSend(FEnv, FUrls, kApiKindDrvReq, request, false, answer, info);
  ASSERT_EQ(info.ErrCode, 0) << info.ErrMsg;
  EXPECT_EQ(test::ReadFileBytes(FState + L"\\requests\\last-drvreq.txt"), Utf8(request));
  TServerAnswHeader header;
  ProcessServerAnswHeader(answer, header);
  EXPECT_LE(header.ErrCode, 0) << header.ErrMsg << " (" << header.ApiIntErrCode << ")";
}

TEST_F(RefService, ServiceFaultsComeBackAsCodes) {
  // Each case sets one fault and the result it must give. A 503 status comes back as error code
  // 60503 with the answer still filled. An empty answer returns code 0 and HTTP 200, but the
  // answer string stays empty.
  struct Case {
    const char* faults;
    int32_t errCode;
    uint32_t http;
    bool emptyAnswer;
  } cases[] = {
      {"api_status=503\n", 60503, 503, false},
      {"empty_answer=1\n", 0, 200, true},  // went through, but the caller sees no answer
  };
  for (const Case& c : cases) {
    test::WriteFileBytes(FState + L"\\faults", c.faults);
    TErrInfo info;
    std::wstring answer;
    // A bare request is enough, because the fault, not the content, decides the answer.
    ClientDataSend(FEnv, FUrls, kApiKindScan, L"<userreq>\r\n</userreq>\r\n", false, answer,
                   info);
    EXPECT_EQ(info.ErrCode, c.errCode) << c.faults;
    EXPECT_EQ(info.HttpCode, c.http) << c.faults;
    EXPECT_EQ(answer.empty(), c.emptyAnswer) << c.faults;
  }
}

}  // namespace
}  // namespace zel
