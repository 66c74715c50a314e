// The scan worker on the fixture machine against the reference driver service.
#include "scan/ScanThread.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/DebugLog.h"
#include "devices/SetupApi.h"
#include "scan/HiddenOffers.h"
#include "tests/service/ForwardingProxy.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

// Records what the scanning page was told; answers the warning from a script.
class TRecordingView : public TScanView {
 public:
  // Text records the calling thread for each lookup and returns the id unchanged, so the statuses
  // the tests expect are ids such as "strrsSearchingDriver...".
  std::wstring Text(const std::wstring& id) override {
    TextThreads.push_back(GetCurrentThreadId());
    return id;
  }
  // ResetScanView empties Rows, so the view can be reused across scans and Rows holds only the
  // rows of the last one.
  void ResetScanView(const std::wstring& status) override {
    Rows.clear();
    Status = status;
  }
  void AddClassRow(int classPos, const std::wstring& className,
                   const std::wstring& status) override {
    Rows.push_back(className);
    RowClasses.push_back(classPos);
    Status = status;
  }
  void ShowScanProgress(int cur, int tot, bool, int) override {
    CurPercent = cur;
    TotPercent = tot;
    ++ProgressCalls;
  }
  void ShowStatusText(const std::wstring& text) override { Status = text; }
  void StartBusyProgress() override { Busy = true; }
  void StopBusyProgress() override { Busy = false; }
  void ShowWait() override { ++Waits; }
  // Waits rises on ShowWait and falls on CloseWait, so zero after a scan means every wait was
  // closed.
  void CloseWait() override { --Waits; }
  // Scripted answers are taken from the front in order, and an empty script answers Cancel.
  // OnPrompt runs before the answer is taken, so a test can read the store as it stands at that
  // prompt.
  bool AskRetry(const std::wstring& text) override {
    Prompts.push_back(text);
    if (OnPrompt) OnPrompt();
    bool retry = !Answers.empty() && Answers.front();
    if (!Answers.empty()) Answers.erase(Answers.begin());
    return retry;
  }
  void OpenURL(const std::wstring& url) override { Urls.push_back(url); }
  TDevListView& DevListView() override { return Plain; }

  std::vector<DWORD> TextThreads;
  std::vector<std::wstring> Rows;
  std::vector<int> RowClasses;
  std::wstring Status;
  // A value of -1 means the progress was never shown.
  int CurPercent = -1, TotPercent = -1, ProgressCalls = 0, Waits = 0;
  bool Busy = false;
  std::vector<std::wstring> Prompts, Urls;
  std::vector<bool> Answers;  // true: Retry
  std::function<void()> OnPrompt;
  TPlainDevListView Plain;
};

class ScanThread : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadSetupApi());
    // The reference service's state directory and URL come from the environment. Emptying the
    // faults file makes the service answer normally.
    FState = test::EnvPath(L"ZEL_REFSERVICE_STATE");
    ASSERT_FALSE(FState.empty());
    Faults("");
    wchar_t url[256] = L"";
    GetEnvironmentVariableW(L"ZEL_REFSERVICE_URL", url, 256);
    FSettings.ScanAPIHost = url;
    FSettings.ScanAPIURI = L"/api/[APIVERS]/scan?v=[PVERS]&hash=[HASH]&lang=[IFLANG]";
    FSettings.ProjURL = L"http://127.0.0.1/site/";
    FSettings.AppSettingsKey = L"Software\\ZelmarineTests\\Scan";
    FSettings.InstallID = L"00112233445566778899AABBCCDDEEFF";
    FSettings.IDLang = 1;
    // udDrivers starts at 77, so a test can tell whether the scan recounted it; failed scans leave
    // it at 77.
    FSettings.udDrivers = 77;
    // Deleting the settings key removes stored flags and hidden offers left from earlier runs.
    RegDeleteKeyW(HKEY_CURRENT_USER, FSettings.AppSettingsKey.c_str());
    FStore = TSettingsStore::Of(FSettings);
    FVars.AppName = L"zelmarine";
    FVars.LVers = L"1.0.0.7";
    // The time zone name shows up in the first-no-internet marker the scan writes.
    FVars.UTimeZone = L"GMT+1";
    FVars.PTmpDir = FTmp.Path() + L"\\";
    FVars.InstRepFile = FTmp.File(L"instreport.txt");
    FInfo.WindowsTypeEx.Abbr = L"10-64";
    FInfo.WindowsTypeEx.FullName = L"Windows 10 Pro 64-bit";
  }
  void TearDown() override {
    Faults("");
    SetDebugMode(false);
    RegDeleteKeyW(HKEY_CURRENT_USER, FSettings.AppSettingsKey.c_str());
  }

  // Faults writes the faults file in the service's state directory, which the reference service
  // reads for the errors to inject.
  void Faults(const std::string& text) { test::WriteFileBytes(FState + L"\\faults", text); }

  TScanEnv Env() {
    TScanEnv env;
    env.DrvList = &FDevices;
    env.GuidList = &FClasses;
    env.Settings = &FSettings;
    env.Store = FStore;
    env.Vars = &FVars;
    env.SysInfo = &FInfo;
    env.Packet.ServiceKey = test::ReadFileBytes(test::EnvPath(L"ZEL_SERVICE_PUBLIC_BLOB"));
    env.Packet.TmpDir = FTmp.Path();
    env.Installed = InstalledListEnv(FSettings, FVars);
    env.IfaceLang = L"English (US)";
    env.PaceProgress = false;
    // Pauses are recorded instead of waited out, so a run of retries takes no real time; FOnPause
    // lets a test act in the middle of a pause.
    env.Pause = [this](DWORD ms) {
      FPauses.push_back(ms);
      if (FOnPause) FOnPause();
    };
    // Every post is counted on its way to the real client.
    env.Send = [this](const std::wstring& request, bool silent, std::wstring& answer,
                      TErrInfo& info) {
      // Posts are counted even when a fake answer is returned. The fake answer comes back as HTTP
      // 200 with no error code.
      ++FPosts;
      if (FFakeAnswer) {
        answer = *FFakeAnswer;
        info.ErrCode = 0;
        info.HttpCode = 200;
        return;
      }
      // The URL inputs are built from FSettings at the time of each post, so settings changed
      // between runs take effect.
      TApiUrlInputs urls = ApiUrlInputsFrom(FSettings, FVars, FStore);
      ClientDataSend(Env0().Packet, urls, kApiKindScan, request, silent, answer, info);
    };
    return env;
  }
  TScanEnv Env0() {
    TScanEnv env;
    env.Packet.ServiceKey = test::ReadFileBytes(test::EnvPath(L"ZEL_SERVICE_PUBLIC_BLOB"));
    env.Packet.TmpDir = FTmp.Path();
    return env;
  }

  // Runs a scan of the given kind to its end, its termination handler included.
  void Run(TScanThread& scan) {
    // FScan is set before Start, so a pause handler can call Terminate on the running scan.
    FScan = &scan;
    scan.Start();
    WaitForWorker(scan);
    EXPECT_TRUE(scan.FatalError.empty()) << std::string(scan.FatalError.begin(), scan.FatalError.end());
  }

  // Find returns the 1-based position of the first device whose id starts with uidStart (rfind
  // from position 0), or 0 if none does; 0 is never a valid position.
  int Find(const std::wstring& uidStart) {
    for (int i = 1; i <= FDevices.Count(); ++i)
      if (FDevices[i].DeviceUID.rfind(uidStart, 0) == 0) return i;
    return 0;
  }

  std::wstring FState;
  test::TTempDir FTmp;
  TSettings FSettings;
  TSettingsStore FStore;
  TSysVars FVars;
  TSysInfo FInfo;
  TDrvList FDevices;
  TGUIDList FClasses;
  TRecordingView FView;
  int FPosts = 0;
  std::vector<DWORD> FPauses;
  std::function<void()> FOnPause;
  std::optional<std::wstring> FFakeAnswer;
  TScanThread* FScan = nullptr;
};

TEST_F(ScanThread, CountRunBuildsListsAndSendsNothing) {
  // Both kinds only enumerate the machine: ErrLevel stays "11", nothing is posted and no class row
  // is shown, but tDrivers still equals the device count.
  for (const wchar_t* kind : {TScanThread::kCalcCount, TScanThread::kBuildDevList}) {
    TScanThread scan(Env(), FView);
    scan.ThreadAct = kind;
    Run(scan);
    EXPECT_TRUE(scan.Success);
    EXPECT_EQ(scan.ErrLevel, L"11");
    EXPECT_GE(FDevices.Count(), 250);
    EXPECT_EQ(FSettings.tDrivers, FDevices.Count());
    EXPECT_EQ(FPosts, 0);
    EXPECT_TRUE(FView.Rows.empty());
  }
}

TEST_F(ScanThread, FullScanSendsEveryDeviceAndMergesOffers) {
  TScanThread scan(Env(), FView);
  Run(scan);
  ASSERT_TRUE(scan.Success) << scan.ErrMsg.size();
  EXPECT_EQ(scan.ErrCode, 0);
  EXPECT_EQ(scan.ErrLevel, L"27");
  EXPECT_EQ(FPosts, 1);
  EXPECT_GT(FSettings.LastScanSendDatei, 46000.0);  // a date of this century

  // The page replayed every class in order and ended full.
  ASSERT_EQ(static_cast<int>(FView.Rows.size()), FClasses.Count());
  for (int i = 1; i <= FClasses.Count(); ++i) EXPECT_EQ(FView.Rows[i - 1], FClasses[i].ClassName);
  // Devices are counted per class by class name, and the class-less devices share the name of
  // the Other devices class, so those are counted under both.
  int counted = 0;
  // Class-less devices are counted once under the Other devices class and again for any other
  // class of the same name, so counted exceeds Count() by their number and the total percent can
  // pass 100.
  for (const TGUIDRec& c : FClasses)
    for (const TDrvRec& d : FDevices) counted += d.ClassName == c.ClassName;
  EXPECT_EQ(FView.TotPercent, ProgressPercent(counted, FDevices.Count()));
  EXPECT_GE(FView.TotPercent, 100);
  EXPECT_FALSE(FView.Busy);
  EXPECT_EQ(FView.Status, L"strrsSearchingDriver...");
  // Texts come from the language store, which only the main thread may read.
  ASSERT_FALSE(FView.TextThreads.empty());
  for (DWORD t : FView.TextThreads) EXPECT_EQ(t, GetCurrentThreadId());

  // The request held every device, by position.
  std::string request = test::ReadFileBytes(FState + L"\\requests\\last-scan.txt");
  size_t devs = 0;
  // Counting "<dev>" tags in the request the service last received shows that each device went out
  // exactly once.
  for (size_t p = request.find("<dev>"); p != std::string::npos; p = request.find("<dev>", p + 1))
    ++devs;
  EXPECT_EQ(static_cast<int>(devs), FDevices.Count());

  // Offers landed on the devices the catalog has drivers for, and only there.
  int usbNet = Find(L"USB\\VID_0BDA&PID_8153\\");
  ASSERT_GT(usbNet, 0);
  EXPECT_FALSE(FDevices[usbNet].nDriverDate.empty());
  EXPECT_NE(FDevices[usbNet].URL.find(L"/files/"), std::wstring::npos);
  int keyboard = Find(L"ACPI\\PNP0303\\");
  ASSERT_GT(keyboard, 0);
  EXPECT_TRUE(FDevices[keyboard].nDriverDate.empty());
  int offered = static_cast<int>(std::count_if(FDevices.begin(), FDevices.end(),
                                               [](const TDrvRec& d) { return !d.nDriverDate.empty(); }));
  // odDrivers counts devices with an offer date and udDrivers counts the rest, so the two add up
  // to the device count.
  EXPECT_EQ(FSettings.odDrivers, offered);
  EXPECT_EQ(FSettings.udDrivers, FDevices.Count() - offered);
  EXPECT_EQ(FStore.ReadFlag(L"dage"), 30);
}

TEST_F(ScanThread, NoServiceRetryThenCancelOpensSupportPage) {
  FSettings.ScanAPIHost = L"http://127.0.0.1:9";  // nothing listens there
  // The marker starts empty, so the first prompt is the one that writes it.
  FStore.WriteFlagStr(L"firstnoinet", L"");
  FView.Answers = {true, false};  // Retry, then Cancel
  std::wstring firstMarker;
  // Reading the marker at the second prompt captures what the first prompt wrote before the scan
  // ends.
  FView.OnPrompt = [&] {
    if (FView.Prompts.size() == 2) firstMarker = FStore.ReadFlagStr(L"firstnoinet");
  };
  TScanThread scan(Env(), FView);
  Run(scan);
  EXPECT_FALSE(scan.Success);
  // The first post fails and Retry sends a second; that one fails too and Cancel ends the scan,
  // which makes two posts and two prompts.
  EXPECT_EQ(FPosts, 2);
  ASSERT_EQ(FView.Prompts.size(), 2u);
  EXPECT_EQ(FView.Prompts[0], L"strrsNeedInternet");
  EXPECT_EQ(scan.ErrCode, 9);
  EXPECT_EQ(scan.ErrMsg, L"Internet error.");
  EXPECT_EQ(FView.Waits, 0);
  ASSERT_EQ(FView.Urls.size(), 1u);
  // Cancel opens the internet-issue support page under ProjURL, carrying the program version.
  EXPECT_EQ(FView.Urls[0].rfind(L"http://127.0.0.1/site/?setlang=en&redir=/support/internet_issue/?pv=1.0.0.7&sc=1&ecode=", 0), 0u)
      << std::string(FView.Urls[0].begin(), FView.Urls[0].end());
  // Written at the first prompt, kept at the second.
  EXPECT_FALSE(firstMarker.empty());
  EXPECT_EQ(FStore.ReadFlagStr(L"firstnoinet"), firstMarker);
  EXPECT_NE(firstMarker.find(L" GMT+1"), std::wstring::npos);
  EXPECT_EQ(FSettings.udDrivers, 77);
}

TEST_F(ScanThread, SilentScanWithoutServiceGivesUpAfterTenAttempts) {
  FSettings.ScanAPIHost = L"http://127.0.0.1:9";
  TScanThread scan(Env(), FView);
  scan.SilentScan = true;
  Run(scan);
  // A silent scan never prompts: it makes ten posts with a 5000 ms pause between each pair, so
  // nine pauses and none after the last.
  EXPECT_EQ(FPosts, 10);
  EXPECT_EQ(FPauses, std::vector<DWORD>(9, 5000));
  EXPECT_TRUE(FView.Prompts.empty());
  EXPECT_EQ(scan.ErrCode, 9);
  EXPECT_EQ(scan.ErrMsg, L"Internet error.");
  EXPECT_FALSE(scan.Success);
}

TEST_F(ScanThread, ServiceErrorStillFinishesTheStepsAfterTheHeader) {
  // One row older than the list keeps, one of today.
  TRegListEnv installed = InstalledListEnv(FSettings, FVars);
  const std::wstring today = std::to_wstring(static_cast<long long>(LocalNowDayNumber()));
  WriteRegList(installed, kInstalledListName,
               {L"OLD\\DEV###2020-01-01###1###0###ok###700000",
                L"NEW\\DEV###2020-01-01###1###0###ok###" + today});

  // The service answers with error code 103, this message and internal code 7, which the scan
  // reports unchanged.
  Faults("errcode=103\nerrmsg=Service closed for maintenance\ninterrcode=7\n");
  TScanThread scan(Env(), FView);
  Run(scan);
  EXPECT_FALSE(scan.Success);
  EXPECT_EQ(scan.ErrCode, 103);
  EXPECT_EQ(scan.ErrMsg, L"Service closed for maintenance");
  EXPECT_EQ(scan.ApiIntErrCode, 7);
  EXPECT_EQ(FSettings.udDrivers, 77);  // counted only after an answer without error
  // The steps after the header ran: the gauge is back from busy, old rows aged out.
  EXPECT_EQ(scan.ErrLevel, L"27");
  EXPECT_FALSE(FView.Busy);
  std::vector<std::wstring> rows = ReadRegList(installed, kInstalledListName);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].rfind(L"NEW\\DEV###", 0), 0u);
}

TEST_F(ScanThread, AnswerWithoutItemsClearsOffers) {
  // An answer without a device list leaves every device without a date or URL, so all of them
  // count as without an offer.
  FFakeAnswer = L"<answer>\r\n<errcode>0</errcode>\r\n</answer>\r\n";
  TScanThread scan(Env(), FView);
  Run(scan);
  EXPECT_TRUE(scan.Success);
  EXPECT_EQ(FSettings.odDrivers, 0);
  EXPECT_EQ(FSettings.udDrivers, FDevices.Count());
  for (const TDrvRec& d : FDevices) EXPECT_TRUE(d.nDriverDate.empty() && d.URL.empty());
}

TEST_F(ScanThread, FailedAttemptFollowedBySuccessReadsTheAnswer) {
  // The first post gets an empty answer (transport code 0), the retry a real one.
  Faults("empty_answer=1\ntimes=1\n");
  FView.Answers = {true};
  TScanThread scan(Env(), FView);
  Run(scan);
  EXPECT_EQ(FPosts, 2);
  EXPECT_EQ(FView.Prompts.size(), 1u);
  EXPECT_TRUE(scan.Success);
  EXPECT_EQ(scan.ErrCode, 0);
  EXPECT_GT(FSettings.odDrivers, 0);
}

TEST_F(ScanThread, StopDuringExchangeLogsTheAttempt) {
  FSettings.ScanAPIHost = L"http://127.0.0.1:9";
  std::wstring log = FTmp.File(L"debug.log");
  SetDebugLogFile(log);
  SetDebugMode(true);
  // Terminating during the second pause stops the loop before a third post, and the debug log
  // records that the loop was terminated.
  FOnPause = [this] {
    if (FPauses.size() == 2) FScan->Terminate();
  };
  TScanThread scan(Env(), FView);
  scan.SilentScan = true;
  Run(scan);
  SetDebugMode(false);
  EXPECT_EQ(FPosts, 2);
  EXPECT_FALSE(scan.Success);
  std::string text = test::ReadFileBytes(log);
  EXPECT_NE(text.find("TScanThread ClientDataSend loop was terminated, step: 3"), std::string::npos)
      << text;
}

// An answer offering the first two devices of the list.
std::wstring TwoOffers(const std::wstring& firstVersion, const std::wstring& firstDate) {
  // Each item's id is a device position in the list, so items 1 and 2 land on the first two
  // devices.
  auto item = [](int id, const std::wstring& vers, const std::wstring& date) {
    return L"<dev>\r\n<id>" + std::to_wstring(id) + L"</id><date>" + date + L"</date><vers>" +
           vers + L"</vers><vendor>V</vendor><iddrv>5</iddrv><hwid>X</hwid>"
           L"<inffile>a.inf</inffile><url>http://127.0.0.1:9/files/a" + std::to_wstring(id) +
           L".zip</url><fsize>10</fsize><fhash>00112233445566778899AABBCCDDEEFF</fhash>"
           L"<rank>00000001</rank><sorder>1</sorder><iorder>10</iorder>\r\n</dev>\r\n";
  };
  return L"<answer>\r\n<header>\r\n<errcode>0</errcode>\r\n</header>\r\n<devlist>\r\n" +
         item(1, firstVersion, firstDate) + item(2, L"3.0", L"2021-05-05") +
         L"</devlist>\r\n</answer>\r\n";
}

TEST_F(ScanThread, HiddenOfferIsFlaggedCountedOutAndLeftOutOfInstallAll) {
  // The hidden list shares FStore with the scans, so an offer hidden here is seen by the next
  // scan.
  const THiddenOffers hidden(FStore);
  FFakeAnswer = TwoOffers(L"2.0", L"2020-01-01");
  {
    TScanThread scan(Env(), FView);
    Run(scan);
    ASSERT_TRUE(scan.Success);
  }
  ASSERT_EQ(FSettings.odDrivers, 2);
  // This hides device 1 with the offer of the first scan, version 2.0 of 2020-01-01.
  ASSERT_TRUE(hidden.Hide(FDevices[1]));

  struct Case {
    const wchar_t* version;
    const wchar_t* date;
    bool hidden;
  } cases[] = {
      {L"2.0", L"2020-01-01", true},
      {L"2.1", L"2020-01-01", false},  // a newer version is offered again
      {L"2.0", L"2020-02-01", false},  // so is another date of the same version
      {L"2.0", L"2020-01-01", true},   // and the hidden one stays hidden
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.version) + L" " + c.date);
    FFakeAnswer = TwoOffers(c.version, c.date);
    TScanThread scan(Env(), FView);
    Run(scan);
    ASSERT_TRUE(scan.Success);
    const int first = 1;  // the answer's first item
    ASSERT_EQ(FDevices[first].nDriverVersion, c.version);
    EXPECT_EQ(FDevices[first].Hidden, c.hidden);
    // A hidden offer counts neither as offered nor as without an offer: with it hidden, odDrivers
    // is 1 and udDrivers is still Count() - 2.
    EXPECT_EQ(FSettings.odDrivers, c.hidden ? 1 : 2);
    EXPECT_EQ(FSettings.udDrivers, FDevices.Count() - 2);
    // Install all skips the hidden offer; the device chosen by hand is still installed.
    EXPECT_EQ(IsChosenForInstall(FDevices, first, 0), !c.hidden);
    EXPECT_TRUE(IsChosenForInstall(FDevices, first, first));
    EXPECT_TRUE(IsChosenForInstall(FDevices, 2, 0));
    EXPECT_FALSE(IsChosenForInstall(FDevices, 3, 0));  // nothing offered
  }

  // Brought back, it counts again.
  EXPECT_TRUE(hidden.Unhide(FDevices[1].DeviceUID));
  TScanThread scan(Env(), FView);
  Run(scan);
  EXPECT_EQ(FSettings.odDrivers, 2);
  EXPECT_FALSE(FDevices[1].Hidden);
}

TEST_F(ScanThread, ScanGoesThroughTheStoredProxy) {
  test::TForwardingProxy proxy;
  // The proxy expects the password as UTF-8 bytes, while the settings hold it as a wide string, so
  // the login only succeeds if the client sends it in UTF-8.
  proxy.RequireLogin("scanner", "pa:ss\xc3\xa9");
  FSettings.UseProxy = true;
  FSettings.ProxyHost = L"127.0.0.1";
  FSettings.ProxyPort = std::to_wstring(proxy.Port());
  FSettings.ProxyLogin = L"scanner";
  FSettings.ProxyPassw = L"pa:ss\u00e9";
  TScanEnv env = Env();
  env.Send = nullptr;  // the worker's own client, which reads the proxy from the settings
  {
    TScanThread scan(env, FView);
    scan.SilentScan = true;
    Run(scan);
    EXPECT_TRUE(scan.Success);
    EXPECT_EQ(scan.ErrCode, 0);
  }
  // Exactly one request passed through the proxy.
  EXPECT_EQ(proxy.Forwarded(), 1);
  EXPECT_GT(FSettings.odDrivers, 0);

  // Nothing listens at the proxy's address: the service counts as unreachable.
  FSettings.ProxyPort = std::to_wstring(test::TLocalHttpServer::FreePort());
  TScanThread scan(env, FView);
  scan.SilentScan = true;
  Run(scan);
  EXPECT_EQ(scan.ErrCode, 9);
  EXPECT_FALSE(scan.Success);
  EXPECT_EQ(proxy.Forwarded(), 1);
}

}  // namespace
}  // namespace zel
