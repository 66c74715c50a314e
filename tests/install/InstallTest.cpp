// The install worker end to end on this machine: archives served by a scripted local HTTP
// server, a stub helper standing in for devput, the restore point through an injected call.
#include <gtest/gtest.h>

#include <cwctype>
#include <map>

#include "core/FileUtil.h"
#include "core/win/Handle.h"
#include "core/win/LiveCount.h"
#include "core/win/SafeFile.h"
#include "install/InstallFiles.h"
#include "install/InstallThread.h"
#include "install/SpeedMeter.h"
#include "service/Digest.h"
#include "service/RegList.h"
#include "tests/install/ZipBuilder.h"
#include "tests/service/LocalHttpServer.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

// XOR with one fixed byte undoes itself, so this single function serves as both the encoder and
// the decoder of the installed-list cipher the fixture sets up.
std::string Xor(const std::string& s) {
  std::string out = s;
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ 0x5A);
  return out;
}

// Gives the archive digest as text, in the form AddDevice declares for each offer, so a device can
// be offered with the right digest or a deliberately wrong one.
std::wstring Md5(const std::string& bytes) {
  return MD5DigestToStr(MD5Buffer(bytes.data(), bytes.size()));
}

// Builds a small driver package with an inf and a sys under x86. The tag goes into both files, so
// later checks can tell which archive an unpacked file came from.
std::string PackageZip(const std::string& tag, size_t padding = 0) {
  // Incompressible, so the archive is as large as asked.
  std::string pad(padding, '\0');
  // A linear congruential sequence fills the padding, and each byte takes bits 24 to 31 of the
  // state. The result has no runs for the zip compressor to shrink, so a padding of 300 KiB yields
  // an archive of about that size.
  uint32_t x = 12345;
  for (char& c : pad) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  // The trailing slash on "x86/" gives the archive an explicit folder entry alongside the two
  // files.
  return test::BuildZip({{"x86/", "", false},
                         {"x86/drv.inf", "[Version]\r\n; " + tag + "\r\n"},
                         {"x86/drv.sys", "driver " + tag + pad}});
}

// Serves the archives it holds; each fault applies to the next request only.
struct TArchiveServer {
  // Request path such as "/files/a.zip" mapped to the exact bytes served for it. Tests add entries
  // before AddDevice so that the declared size and digest match.
  std::map<std::string, std::string> Files;
  // Number of body bytes after which the next reply is cut off. npos means no cut.
  size_t CutNextAfter = std::string::npos;
  bool IgnoreNextRange = false;
  // Counts requests that carried a Range header, including the one answered in full because of
  // IgnoreNextRange.
  int RangeRequests = 0;
  test::TLocalHttpServer Server{[this](const test::TServedRequest& r) { return Serve(r); }};

  test::TServedReply Serve(const test::TServedRequest& r) {
    // The request line is "GET /files/a.zip HTTP/1.1", so the path starts after the four-character
    // method and ends at the next space, giving "/files/a.zip".
    std::string path = r.Head.substr(4, r.Head.find(' ', 4) - 4);
    auto it = Files.find(path);
    if (it == Files.end()) return test::HttpReply(404, "Not Found", "no such file");
    const std::string& body = it->second;
    std::string range = r.Header("Range");
    test::TServedReply reply;
    if (!range.empty()) ++RangeRequests;
    // std::exchange returns the flag and clears it in one step, so only the first range request
    // after setting it gets a full 200 reply.
    if (!range.empty() && !std::exchange(IgnoreNextRange, false)) {
      // Skips "bytes=". stoul stops at the '-', so "bytes=1000-" resumes from offset 1000; an
      // open-ended range is the only form read.
      size_t from = std::stoul(range.substr(6));
      // A resume offset at or past the end, for example a part file as long as the archive, gets
      // 416 with no body.
      if (from >= body.size())
        return test::HttpReply(416, "Range Not Satisfiable", "");
      reply = test::HttpReply(206, "Partial Content", body.substr(from),
                              "Content-Range: bytes " + std::to_string(from) + "-" +
                                  std::to_string(body.size() - 1) + "/" +
                                  std::to_string(body.size()) + "\r\n");
    } else {
      reply = test::HttpReply(200, "OK", body);
    }
    if (CutNextAfter != std::string::npos) {
      // The cut is measured from the end of the reply headers. With CutNextAfter = 1000, the
      // client receives the full headers and then the first 1000 body bytes. The counter is reset
      // so the following request is whole.
      reply.CutAfter = reply.Bytes.find("\r\n\r\n") + 4 + CutNextAfter;
      CutNextAfter = std::string::npos;
    }
    return reply;
  }
  std::wstring Url(const std::string& path) {
    // The widening copies each char, which only holds for the ASCII paths these tests use.
    return Server.URL(std::wstring(path.begin(), path.end()));
  }
};

// Keeps each per-device result as "uid=text" in the order the worker reports them.
class TRecordingView : public TNullInstallView {
 public:
  std::vector<std::wstring> Results;
  void ShowDeviceResult(const std::wstring& uid, const std::wstring&, uint32_t,
                        const std::wstring& text, bool) override {
    Results.push_back(uid + L"=" + text);
  }
};

class Install : public ::testing::Test {
 protected:
  // Each test gets its own temporary folder, registry key and local server, so runs within one
  // test share state while separate tests do not.
  Install() {
    FVars.PTmpDir = FDir.Path() + L"\\";
    FVars.InstRepFile = FDir.Path() + L"\\instreport.txt";
    // The counter, combined with the process id, gives every fixture in this process a distinct
    // settings key even when the destructor's delete has not yet happened.
    static int counter = 0;
    FEnv.DrvList = &FDevices;
    FEnv.Vars = &FVars;
    FEnv.Installed.SettingsKey = L"Software\\ZelmarineTests\\Install" +
                                 std::to_wstring(GetCurrentProcessId()) + L"_" +
                                 std::to_wstring(++counter);
    FEnv.Installed.Cipher = TListCipher{Xor, Xor};
    FEnv.Installed.TmpDir = FVars.PTmpDir;
    // The stub helper is read once from the path in ZEL_STUB_HELPER. HelperBytes ignores the name
    // it is asked for and hands back those bytes. HelperCommaLine-independent: a test can swap
    // FStubBytes to make the helper unrunnable.
    std::wstring stub = test::EnvPath(L"ZEL_STUB_HELPER");
    FStubBytes = test::ReadFileBytes(stub);
    FEnv.HelperBytes = [this](const std::wstring&) { return FStubBytes; };
    // Pause is a no-op, so the worker never actually waits during a test.
    FEnv.Pause = [](DWORD) {};
    FEnv.Verify = AcceptEveryPackage;
    // The user's own folders, as an unelevated run uses them (the work folder has its own tests).
    FEnv.Elevated = [] { return false; };
    // The free-space figure is read from the field on every call, so a test can lower FFreeMB
    // between runs.
    FEnv.FreeSpaceMB = [this](const std::wstring&) { return FFreeMB; };
    // Every restore-point request is recorded. The start call (event type 100) is handed sequence
    // 4711, and any other call gets back the sequence it passed. This lets a test check that the
    // end call carries the number the start returned. A nonzero FRestoreStatus makes the call
    // report failure.
    FEnv.RestorePoint = [this](const TRestorePointCall& c, TRestorePointStatus& s) {
      FRestoreCalls.push_back(c);
      s.Status = FRestoreStatus;
      s.SequenceNumber = c.EventType == 100 ? 4711 : c.SequenceNumber;
      return FRestoreStatus == 0;
    };
    // The environment is process-wide, and tests change the stub's exit code, so each fixture
    // resets it to success.
    SetEnvironmentVariableW(L"ZEL_STUB_EXIT", L"0");
  }
  // Removes the per-fixture settings key, so registry lists written during the test do not reach
  // later tests.
  ~Install() override { RegDeleteKeyW(HKEY_CURRENT_USER, FEnv.Installed.SettingsKey.c_str()); }

  // A device offered the archive at path of the server.
  void AddDevice(const std::wstring& uid, const std::string& path, const std::wstring& hwid,
                 const std::wstring& inf = L"x86\\drv.inf") {
    TDrvRec d;
    d.DeviceUID = uid;
    d.DevName = L"Device " + uid;
    d.nDriverDate = L"2024-01-01";
    // The offer points at this fixture's server, so every download in these tests stays on the
    // local machine.
    d.URL = FServer.Url(path);
    d.RemInfPath = inf;
    d.RemHWID = hwid;
    d.RemIDDrv = L"7";
    d.RemDrvRank = L"00000001";
    // The size and digest are declared only for archives the server holds. A path with no file
    // (the 404 case) leaves both empty.
    auto it = FServer.Files.find(path);
    if (it != FServer.Files.end()) {
      d.RemFnSize = std::to_wstring(it->second.size());
      d.RemFnHash = Md5(it->second);
    }
    FDevices.Add(d);
  }

  // Starts a worker on the fixture's environment and blocks until it ends. An empty uid means all
  // offered devices. Both folders sit under the temp folder, and a fatal error fails the calling
  // test.
  std::unique_ptr<TDrvInstallThread> Run(const std::wstring& uid = L"",
                                         TInstallView* view = nullptr) {
    // Without an explicit view, results go to the fixture's recording view.
    auto t = std::make_unique<TDrvInstallThread>(FEnv, view != nullptr ? *view : FView);
    t->SingleInstallUID = uid;
    t->SavePath = FDir.Path() + L"\\drivers\\";
    t->DrvUnzippedPath = FDir.Path() + L"\\drivers\\unzip\\";
    t->Isx86System = true;
    t->Start();
    WaitForWorker(*t);
    EXPECT_EQ(t->FatalError, L"");
    return t;
  }
  std::string Report() { return test::ReadFileBytes(FVars.InstRepFile); }
  std::string StubCalls() {
    // The stub appends one line per invocation to this log. A missing file means the helper never
    // ran, which the tests compare as "".
    std::wstring p = FDir.Path() + L"\\BinUtils\\stub_calls.log";
    return test::FileExists(p) ? test::ReadFileBytes(p) : "";
  }
  // Reads back, through the XOR cipher, the list of devices the worker recorded as installed under
  // this fixture's key.
  std::vector<std::wstring> Installed() { return ReadRegList(FEnv.Installed, kInstalledListName); }
  std::wstring Saved(const std::wstring& name) { return FDir.Path() + L"\\drivers\\" + name; }

  test::TTempDir FDir;
  TSysVars FVars;
  TDrvList FDevices;
  TInstallEnv FEnv;
  TArchiveServer FServer;
  TRecordingView FView;
  std::string FStubBytes;
  // Large enough that no space check fails unless a test lowers it.
  int64_t FFreeMB = 100000;
  uint32_t FRestoreStatus = 0;
  // Restore-point requests in the order the worker made them: start first, then end.
  std::vector<TRestorePointCall> FRestoreCalls;
};

// Drops each wide character to its low byte, which is only faithful for the ASCII text compared
// here.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

TEST_F(Install, InstallsEveryOfferedDeviceAndRecordsWhatTheHelperWasGiven) {
  FServer.Files["/files/a.zip"] = PackageZip("a");
  FServer.Files["/files/b.zip"] = PackageZip("b");
  AddDevice(L"PCI\\A1", "/files/a.zip", L"PCI\\VEN_1&DEV_A");
  // The two A devices share one archive, so the worker fetches a.zip once and lists both devices
  // under that single entry.
  AddDevice(L"PCI\\A2", "/files/a.zip", L"PCI\\VEN_1&DEV_A2");  // shares the archive
  AddDevice(L"PCI\\B1", "/files/b.zip", L"PCI\\VEN_1&DEV_B");
  // A device with no URL has no offer. It adds no archive to the URL list, which is why the list
  // holds two entries for three offered devices.
  TDrvRec none;
  none.DeviceUID = L"PCI\\UPTODATE";
  FDevices.Add(none);

  auto t = Run();
  EXPECT_EQ(t->ErrCode, 0) << Narrow(t->ErrMsg);
  EXPECT_TRUE(t->Success);
  EXPECT_FALSE(t->PcNeedReboot);
  ASSERT_EQ(t->UrlList().size(), 2u);
  EXPECT_EQ(t->UrlList()[0].DevNamesList, L"Device PCI\\A1, Device PCI\\A2");

  std::wstring unzip = FDir.Path() + L"\\drivers\\unzip\\";
  std::string calls = StubCalls();
  // The stub logs its argument count, hardware id and inf path, then its compatibility layer. The
  // inf path is the unpack folder plus the archive's stem plus the offer's relative inf path.
  EXPECT_NE(calls.find("argc=3|PCI\\VEN_1&DEV_A|" + Narrow(unzip) + "a\\x86\\drv.inf|layer=VISTARTM"),
            std::string::npos)
      << calls;
  EXPECT_NE(calls.find("|PCI\\VEN_1&DEV_A2|" + Narrow(unzip) + "a\\x86\\drv.inf"), std::string::npos);
  EXPECT_NE(calls.find("|PCI\\VEN_1&DEV_B|" + Narrow(unzip) + "b\\x86\\drv.inf"), std::string::npos);
  // The compatibility layer is the child's only, and no process handle outlives its run.
  EXPECT_EQ(GetEnvironmentVariableW(L"__COMPAT_LAYER", nullptr, 0), 0u);
  EXPECT_EQ(LiveCount(TLiveKind::Process), 0);

  std::string report = Report();
  // Each section heading and per-device line must appear in the report. The CRLF pairs tie the
  // headings to the blank lines that separate sections.
  for (const char* line :
       {"\r\nCheck existed files\r\n", "File: a.zip, Size: ", "status: fsNotExists",
        "\r\n\r\nCheck downloaded files\r\n", "status: fsGood", "\r\n\r\nCheck unpacked files\r\n",
        "\r\n\r\nSysRestPoint Start code: 0\r\n", "\r\n\r\nInstalling drivers\r\n",
        "DevInst: PCI\\A1, RemIdDrv: 7, NeedReboot: 0, InstResult: SUCCESS (0)\r\n",
        "DevInst: PCI\\B1, RemIdDrv: 7, NeedReboot: 0, InstResult: SUCCESS (0)\r\n",
        "\r\n\r\nSysRestPoint End code: 0\r\n"})
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
  // All three offered devices are recorded; the up-to-date one is not.
  EXPECT_EQ(Installed().size(), 3u);
  ASSERT_EQ(FRestoreCalls.size(), 2u);
  // The start call uses event type 100 and restore point type 10, with a description beginning
  // "Install driver updates: ".
  EXPECT_EQ(FRestoreCalls[0].EventType, 100u);
  EXPECT_EQ(FRestoreCalls[0].RestorePtType, 10u);
  EXPECT_EQ(FRestoreCalls[0].Description.rfind(L"Install driver updates: ", 0), 0u);
  EXPECT_EQ(FRestoreCalls[1].EventType, 101u);
  // The end call hands back the 4711 that the injected start returned.
  EXPECT_EQ(FRestoreCalls[1].SequenceNumber, 4711);
  EXPECT_EQ(InstallOutcomeMessage(*t).TextId, L"strrsDrvInstallComplete");

  // A second run finds everything in place and downloads nothing.
  size_t requests = FServer.Server.Requests().size();
  // With a.zip and b.zip already saved and matching their declared size and digest, the
  // single-device run makes no request.
  auto again = Run(L"PCI\\B1");
  EXPECT_EQ(again->ErrCode, 0);
  EXPECT_EQ(FServer.Server.Requests().size(), requests);
  ASSERT_EQ(again->InstDevList().size(), 1u);

  // A device that is gone.
  auto gone = Run(L"PCI\\NOT-THERE");
  EXPECT_EQ(gone->ErrCode, kInstNoSuchDevice);
  // An unknown uid ends the run with kInstNoSuchDevice, and the outcome message carries "1" as its
  // value.
  EXPECT_EQ(InstallOutcomeMessage(*gone).Value, L"1");
}

TEST_F(Install, HelperExitCodesBecomeOutcomes) {
  FServer.Files["/files/a.zip"] = PackageZip("a");
  AddDevice(L"PCI\\A1", "/files/a.zip", L"PCI\\VEN_1&DEV_A");
  // The run goes through whatever the helper says; the end message tells which.
  struct {
    const wchar_t* Exit;
    const char* Line;
    bool Reboot;
    const wchar_t* Message;
  } cases[] = {
      {L"0", "NeedReboot: 0, InstResult: SUCCESS (0)", false, L"strrsDrvInstallComplete"},
      {L"2147483648", "NeedReboot: 1, InstResult: SUCCESS (0)", true, L"strrsNeedRebootDialog"},
      {L"100", "NeedReboot: 0, InstResult: ERROR_INS_UTIL_PARAMS (100)", false,
       L"strrsInstSomeFailed"},
      {L"3758096907", "NeedReboot: 0, InstResult: ERROR_NO_SUCH_DEVINST (3758096907)", false,
       L"strrsInstSomeFailed"},
  };
  // All cases run against the same saved archive. Only the helper's exit code changes, set through
  // the environment before each run.
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.Exit));
    SetEnvironmentVariableW(L"ZEL_STUB_EXIT", c.Exit);
    auto t = Run();
    EXPECT_NE(Report().find(c.Line), std::string::npos) << Report();
    EXPECT_EQ(t->ErrCode, 0);
    EXPECT_EQ(t->PcNeedReboot, c.Reboot);
    TInstallMessage m = InstallOutcomeMessage(*t);
    EXPECT_EQ(m.TextId, c.Message);
    // A device that failed is named, never reported as installed.
    EXPECT_EQ(m.Value, std::wstring(c.Message) == L"strrsInstSomeFailed" ? L"Device PCI\\A1" : L"");
  }
  // A helper that cannot be started at all.
  FStubBytes = "MZ not really a program";
  auto t = Run();
  EXPECT_NE(Report().find("InstResult: ERROR_INS_UTIL_RUN_FAILED (12345)"), std::string::npos);
  EXPECT_NE(RegList1_FindItem(FEnv.Installed, L"PCI\\A1").find(L"12345"), std::wstring::npos);
}

TEST_F(Install, UnsafeArgumentsAndInfPathsFailTheDeviceWithoutRunningAnything) {
  FServer.Files["/files/a.zip"] = PackageZip("a");
  // A quote inside the hardware id would split the helper's command line. This device is failed
  // with ERROR_INS_UTIL_PARAMS and the stub is never started.
  AddDevice(L"PCI\\Q", "/files/a.zip", L"PCI\\VEN_1\" /evil \"x");
  // An inf path that climbs out of the unpack folder is treated as not found.
  AddDevice(L"PCI\\UP", "/files/a.zip", L"PCI\\VEN_1", L"..\\..\\..\\BinUtils\\x.inf");
  // So is an absolute inf path. Neither device reaches the helper, as the empty stub log shows.
  AddDevice(L"PCI\\ABS", "/files/a.zip", L"PCI\\VEN_1", L"C:\\windows\\inf\\machine.inf");
  auto t = Run();
  EXPECT_EQ(StubCalls(), "");
  EXPECT_NE(Report().find("DevInst: PCI\\Q, RemIdDrv: 7, NeedReboot: 0, InstResult: "
                          "ERROR_INS_UTIL_PARAMS (100)"),
            std::string::npos);
  EXPECT_NE(RegList1_FindItem(FEnv.Installed, L"PCI\\UP").find(L"INF FILE NOT FOUND"),
            std::wstring::npos);
  EXPECT_NE(RegList1_FindItem(FEnv.Installed, L"PCI\\ABS").find(L"INF FILE NOT FOUND"),
            std::wstring::npos);
  EXPECT_EQ(t->ErrCode, 0);
  // The three failed devices are listed in the order they were added, separated by CRLF.
  EXPECT_EQ(InstallOutcomeMessage(*t).Value, L"Device PCI\\Q\r\nDevice PCI\\UP\r\nDevice PCI\\ABS");
}

TEST_F(Install, DownloadsResumeAndRecoverFromServerFaults) {
  // The 300 KiB of incompressible padding makes a download large enough to cut in the middle and
  // resume.
  std::string big = PackageZip("big", 300 * 1024);
  FServer.Files["/files/big.zip"] = big;
  AddDevice(L"PCI\\BIG", "/files/big.zip", L"PCI\\VEN_1&DEV_BIG");

  // Cut in the middle: the part stays, the run reports the archive bad.
  FServer.CutNextAfter = big.size() / 2;
  auto t = Run();
  EXPECT_EQ(t->ErrCode, kInstNoneGood);
  EXPECT_EQ(InstallOutcomeMessage(*t).TextId, L"strrsInstCancelFull");
  EXPECT_TRUE(test::FileExists(Saved(L"big.zip.part")));
  EXPECT_EQ(StubCalls(), "");
  // The next run resumes with a range and ends with the right digest.
  t = Run();
  EXPECT_EQ(t->ErrCode, 0);
  // The resumed run is the only one that sent a Range header, and it asked from the length of the
  // saved part.
  EXPECT_EQ(FServer.RangeRequests, 1);
  EXPECT_EQ(Md5(test::ReadFileBytes(Saved(L"big.zip"))), Md5(big));

  // A partial file longer than the archive is dropped and fetched afresh.
  DeleteFileW(Saved(L"big.zip").c_str());
  // The part is longer than the archive, so the range request gets 416. The run discards the part
  // and downloads the archive whole.
  test::WriteFileBytes(Saved(L"big.zip.part"), big + "trailing junk");
  t = Run();
  EXPECT_EQ(t->ErrCode, 0);
  EXPECT_FALSE(test::FileExists(Saved(L"big.zip.part")));

  // A server that answers a range with the whole file (200): started over, still right.
  DeleteFileW(Saved(L"big.zip").c_str());
  // A correct first 1000 bytes would be resumed from offset 1000. The next line makes the server
  // reply with the whole body instead.
  test::WriteFileBytes(Saved(L"big.zip.part"), big.substr(0, 1000));
  FServer.IgnoreNextRange = true;
  t = Run();
  EXPECT_EQ(t->ErrCode, 0);
  // The digest only matches if the worker wrote the full 200 body from the start rather than
  // appending it after the 1000 saved bytes.
  EXPECT_EQ(Md5(test::ReadFileBytes(Saved(L"big.zip"))), Md5(big));
}

TEST_F(Install, BadArchivesFailAloneAndOthersInstall) {
  // Four archives that fail while unpacking: an oversized entry built with extra BuildZip
  // arguments, an entry name climbing out with "../", an absolute entry name, and a damaged entry.
  std::string bomb = test::BuildZip({{"x86/drv.inf", "inf"}, {"x86/drv.sys", std::string(1 << 20, 'z'), true, 4096}});
  std::string climb = test::BuildZip({{"x86/drv.inf", "inf"}, {"../../BinUtils/evil.exe", "evil"}});
  std::string absolute = test::BuildZip({{"x86/drv.inf", "inf"}, {"/evil.inf", "evil"}});
  std::string damaged = test::BuildZip({{"x86/drv.inf", "inf", true, -1, 0x1234}});
  FServer.Files["/files/good.zip"] = PackageZip("good");
  FServer.Files["/files/bomb.zip"] = bomb;
  FServer.Files["/files/climb.zip"] = climb;
  FServer.Files["/files/abs.zip"] = absolute;
  FServer.Files["/files/damaged.zip"] = damaged;
  FServer.Files["/files/wrongsize.zip"] = PackageZip("ws");
  FServer.Files["/files/wrongdigest.zip"] = PackageZip("wd");
  AddDevice(L"PCI\\GOOD", "/files/good.zip", L"PCI\\VEN_1&DEV_G");
  // The four bad archives are offered under one shared hardware id, PCI\X. Any helper call for
  // them would show up in the stub log.
  for (const char* name : {"bomb", "climb", "abs", "damaged"}) {
    std::string n = name;
    AddDevice(L"PCI\\" + std::wstring(n.begin(), n.end()), "/files/" + n + ".zip", L"PCI\\X");
  }
  AddDevice(L"PCI\\WS", "/files/wrongsize.zip", L"PCI\\X");
  // Device indexes start at 1, so FDevices[Count()] is the device just added. Appending "1" to its
  // size turns, say, "1234" into "12341", which cannot match the download.
  FDevices[FDevices.Count()].RemFnSize += L"1";
  AddDevice(L"PCI\\WD", "/files/wrongdigest.zip", L"PCI\\X");
  // A digest of other bytes makes the downloaded archive's state fsUnknown.
  FDevices[FDevices.Count()].RemFnHash = Md5("something else");
  // No file is served at this path, so the server answers 404 and the archive stays fsNotExists.
  AddDevice(L"PCI\\404", "/files/missing.zip", L"PCI\\X");

  auto t = Run();
  EXPECT_EQ(t->ErrCode, kInstSomeFailed);
  std::map<std::wstring, TFileStat> states;
  // The state of each archive is looked up by its saved file name.
  for (const TArcUrlItem& a : t->UrlList()) states[a.DestFn] = a.FileStat;
  EXPECT_EQ(states[L"good.zip"], fsGood);
  for (const wchar_t* n : {L"bomb.zip", L"climb.zip", L"abs.zip", L"damaged.zip"})
    EXPECT_EQ(states[n], fsUnzipFailed) << n;
  EXPECT_EQ(states[L"wrongsize.zip"], fsDiffSize);
  EXPECT_EQ(states[L"wrongdigest.zip"], fsUnknown);
  EXPECT_EQ(states[L"missing.zip"], fsNotExists);
  // The climbing entry must not have been written outside the unpack folder.
  EXPECT_FALSE(test::FileExists(FDir.Path() + L"\\BinUtils\\evil.exe"));
  EXPECT_FALSE(test::FileExists(FDir.Path() + L"\\drivers\\unzip\\bomb"));
  std::string calls = StubCalls();
  EXPECT_NE(calls.find("PCI\\VEN_1&DEV_G"), std::string::npos);
  // None of the failed archives reached the helper; only the good archive's device was installed.
  EXPECT_EQ(calls.find("PCI\\X"), std::string::npos) << calls;
  for (const wchar_t* n : {L"PCI\\bomb", L"PCI\\WS", L"PCI\\404"})
    EXPECT_NE(t->FailInstDevNames.find(std::wstring(L"Device ") + n), std::wstring::npos) << n;
}

TEST_F(Install, SameFileNameFromTwoAddressesGetsTwoFilesAndFolders) {
  FServer.Files["/one/drv.zip"] = PackageZip("one");
  FServer.Files["/two/DRV.zip"] = PackageZip("two");
  AddDevice(L"PCI\\ONE", "/one/drv.zip", L"PCI\\VEN_1");
  AddDevice(L"PCI\\TWO", "/two/DRV.zip", L"PCI\\VEN_2");
  auto t = Run();
  EXPECT_EQ(t->ErrCode, 0);
  ASSERT_EQ(t->UrlList().size(), 2u);
  // The two names differ only in case, so the second is saved as DRV~2.zip and unpacked to its own
  // DRV~2 folder, and neither overwrites the other.
  EXPECT_EQ(t->UrlList()[1].DestFn, L"DRV~2.zip");
  EXPECT_NE(test::ReadFileBytes(FDir.Path() + L"\\drivers\\unzip\\drv\\x86\\drv.inf").find("one"),
            std::string::npos);
  EXPECT_NE(test::ReadFileBytes(FDir.Path() + L"\\drivers\\unzip\\DRV~2\\x86\\drv.inf").find("two"),
            std::string::npos);
}

TEST_F(Install, HiddenOffersAreSkippedByInstallAllButInstalledWhenChosen) {
  FServer.Files["/files/a.zip"] = PackageZip("a");
  FServer.Files["/files/b.zip"] = PackageZip("b");
  AddDevice(L"PCI\\SHOWN", "/files/a.zip", L"PCI\\VEN_1&DEV_A");
  AddDevice(L"PCI\\HIDDEN", "/files/b.zip", L"PCI\\VEN_1&DEV_B");
  // The hidden-offer store lives under the fixture's settings key, so the destructor removes it.
  FEnv.Store = TSettingsStore(FEnv.Installed.SettingsKey);
  // The list arrives without the mark, as one reloaded from the saved device list does.
  ASSERT_TRUE(THiddenOffers(FEnv.Store).Hide(FDevices[2]));
  ASSERT_FALSE(FDevices[2].Hidden);

  auto all = Run();
  EXPECT_EQ(all->ErrCode, 0) << Narrow(all->ErrMsg);
  // The list is the main window's: the run reads the marks, it does not rewrite them.
  EXPECT_FALSE(FDevices[2].Hidden);
  ASSERT_EQ(all->InstDevList().size(), 1u);
  // Only device 1, the shown one, was installed by the install-all run.
  EXPECT_EQ(all->InstDevList()[0].IdDev, 1);
  EXPECT_EQ(StubCalls().find("DEV_B"), std::string::npos) << StubCalls();

  // Naming the hidden device installs it even though it is hidden.
  auto chosen = Run(L"PCI\\HIDDEN");
  EXPECT_EQ(chosen->ErrCode, 0) << Narrow(chosen->ErrMsg);
  EXPECT_NE(StubCalls().find("|PCI\\VEN_1&DEV_B|"), std::string::npos) << StubCalls();
}

TEST_F(Install, NoSpaceStopsBeforeDownloadingOrUnpacking) {
  // 3 << 20 bytes of incompressible padding, so the archive needs about 3 MiB on disk.
  FServer.Files["/files/big.zip"] = PackageZip("big", 3 << 20)  /* about 3 MiB */;
  AddDevice(L"PCI\\BIG", "/files/big.zip", L"PCI\\VEN_1");
  FFreeMB = 1;
  auto t = Run();
  EXPECT_EQ(t->ErrCode, kInstNoSpace);
  // The shortfall is required minus free: 3 − 1 = 2 MB. The outcome message carries the same 2.
  EXPECT_EQ(t->ReqDiskSpace, 2);  // 3 MiB needed, 1 MiB free
  // The space check comes before any request, so the server saw nothing.
  EXPECT_TRUE(FServer.Server.Requests().empty());
  EXPECT_NE(Report().find("Not enough space on device, free: 1Mb, required: 3Mb"),
            std::string::npos);
  EXPECT_EQ(InstallOutcomeMessage(*t).Value, L"2");

  // Enough to download, too little to unpack: the run stops instead of installing from
  // whatever an earlier run left.
  FServer.Files["/files/zeros.zip"] =
      test::BuildZip({{"x86/drv.inf", "inf"}, {"x86/drv.sys", std::string(8 << 20, '\0')}});
  AddDevice(L"PCI\\ZEROS", "/files/zeros.zip", L"PCI\\VEN_2");
  FFreeMB = 3;
  t = Run(L"PCI\\ZEROS");
  EXPECT_EQ(t->ErrCode, kInstNoSpace);
  EXPECT_NE(Report().find("free: 3Mb, required: 8Mb"), std::string::npos) << Report();
  EXPECT_EQ(StubCalls(), "");
  // Stopping on space comes before the install step, so no restore point is requested.
  EXPECT_TRUE(FRestoreCalls.empty());
}

TEST_F(Install, CancelDuringDownloadOrUnpackLeavesNothingHalfDone) {
  std::string big = PackageZip("big", 2 << 20);
  FServer.Files["/files/big.zip"] = big;
  AddDevice(L"PCI\\BIG", "/files/big.zip", L"PCI\\VEN_1");
  // The progress hook needs the worker to call Terminate on. start sets this pointer before Start,
  // so it is valid whenever the hook fires.
  TDrvInstallThread* running = nullptr;
  TRecordingView view;
  // The stop comes from the worker's own progress (the view sees it only later).
  FEnv.OnProgress = [&](const TInstallProgress& p) {
    // Progress step 1 is the download. Once any bytes have arrived, the worker stops itself from
    // inside its own progress report.
    if (p.Step == 1 && p.DownCurBytes > 0) running->Terminate();
  };
  auto start = [&](TRecordingView& v) {
    auto t = std::make_unique<TDrvInstallThread>(FEnv, v);
    running = t.get();
    t->SavePath = FDir.Path() + L"\\drivers\\";
    t->DrvUnzippedPath = FDir.Path() + L"\\drivers\\unzip\\";
    t->Start();
    WaitForWorker(*t);
    return t;
  };
  FServer.Files["/files/big.zip"] = big;
  auto t = start(view);
  // A cancelled run is not a success and produces no end message at all.
  EXPECT_TRUE(t->Cancelled);
  EXPECT_FALSE(t->Success);
  EXPECT_EQ(InstallOutcomeMessage(*t).Kind, TInstallMessageKind::None);
  // The partial download is kept for a later resume rather than deleted.
  EXPECT_TRUE(test::FileExists(Saved(L"big.zip.part")));
  EXPECT_TRUE(FRestoreCalls.empty());

  TRecordingView unpackView;
  FEnv.OnProgress = [&](const TInstallProgress& p) {
    // Step 2 is unpacking. The archive downloads in full (resuming the kept part), then the run
    // stops once unpacking has reported progress.
    if (p.Step == 2 && p.UnpackTotPrcnt > 0) running->Terminate();
  };
  t = start(unpackView);
  EXPECT_TRUE(t->Cancelled);
  // The unpack that was cut short leaves the archive fsUnzipFailed and removes what it had
  // written, so the helper is never run on a half-unpacked folder.
  EXPECT_EQ(t->UrlList()[0].FileStat, fsUnzipFailed);
  EXPECT_FALSE(test::FileExists(FDir.Path() + L"\\drivers\\unzip\\big\\x86\\drv.sys"));
  EXPECT_NE(Report().find("\r\nCheck unpacked files\r\n"), std::string::npos);
  EXPECT_TRUE(FRestoreCalls.empty());
  EXPECT_EQ(StubCalls(), "");
}

TEST_F(Install, RestorePointStatusesAreReportedAndTheRunGoesOn) {
  FServer.Files["/files/a.zip"] = PackageZip("a");
  AddDevice(L"PCI\\A1", "/files/a.zip", L"PCI\\VEN_1");
  // A nonzero status makes the injected call return false. The run still installs and writes the
  // status into both report lines.
  FRestoreStatus = 1058;
  auto t = Run();
  EXPECT_EQ(t->ErrCode, 0);
  EXPECT_NE(Report().find("SysRestPoint Start code: 1058"), std::string::npos);
  EXPECT_NE(Report().find("SysRestPoint End code: 1058"), std::string::npos);
  EXPECT_NE(StubCalls().find("PCI\\VEN_1"), std::string::npos);
  EXPECT_EQ(RestorePointStatusText(1058), L"System Restore is disabled.");
  EXPECT_EQ(RestorePointStatusText(4), L"Unknown error");
  // No System Restore at all: skipped with a status, never a failed run.
  FEnv.RestorePoint = nullptr;
  t = Run();
  EXPECT_EQ(t->ErrCode, 0);
}

TEST_F(Install, StaleFilesOfOffersThatAreGoneAreRemovedInsideOurFoldersOnly) {
  FServer.Files["/files/a.zip"] = PackageZip("a");
  AddDevice(L"PCI\\A1", "/files/a.zip", L"PCI\\VEN_1");
  // Leftovers from an offer that no longer exists: a saved archive, its unpack folder, and a file
  // next to the drivers folder that the cleanup must not touch.
  CreateDirectoryW((FDir.Path() + L"\\drivers").c_str(), nullptr);
  CreateDirectoryW((FDir.Path() + L"\\drivers\\unzip").c_str(), nullptr);
  CreateDirectoryW((FDir.Path() + L"\\drivers\\unzip\\old").c_str(), nullptr);
  test::WriteFileBytes(Saved(L"old.zip"), "old");
  test::WriteFileBytes(Saved(L"unzip\\old\\x.inf"), "old");
  test::WriteFileBytes(FDir.File(L"keep.txt"), "not ours to delete");
  test::WriteFileBytes(Saved(L"a.zip.part"), "a resumable start");
  // Stopped before the list of offers was made: it knows of no offer, so it deletes nothing.
  {
    TDrvInstallThread stopped(FEnv, FView);
    stopped.SavePath = FDir.Path() + L"\\drivers\\";
    stopped.DrvUnzippedPath = FDir.Path() + L"\\drivers\\unzip\\";
    // Terminate before Start makes the worker stop before it has built its offer list. With no
    // known offers, it must not treat every file as stale.
    stopped.Terminate();
    stopped.Start();
    WaitForWorker(stopped);
    EXPECT_TRUE(stopped.Cancelled);
    for (const wchar_t* f : {L"old.zip", L"a.zip.part", L"unzip\\old\\x.inf"})
      EXPECT_TRUE(test::FileExists(Saved(f))) << Narrow(f);
  }
  // The part file's content is not the start of a.zip, so it is removed before the run downloads
  // a.zip afresh.
  DeleteFileW(Saved(L"a.zip.part").c_str());
  auto t = Run();
  EXPECT_EQ(t->ErrCode, 0);
  EXPECT_FALSE(test::FileExists(Saved(L"old.zip")));
  EXPECT_FALSE(test::FileExists(Saved(L"unzip\\old")));
  EXPECT_TRUE(test::FileExists(Saved(L"a.zip")));
  EXPECT_TRUE(test::FileExists(FDir.File(L"keep.txt")));
  // DeleteInside refuses a path that leaves the root through "..", and refuses the root's own
  // parent.
  EXPECT_FALSE(DeleteInside(FDir.Path() + L"\\drivers", FDir.Path() + L"\\drivers\\..\\keep.txt"));
  EXPECT_FALSE(DeleteInside(FDir.Path() + L"\\drivers", FDir.Path()));
}

// With administrator rights the run works in the work folder: the helpers run from there, the
// archives are kept and unpacked there, and the user's folder gets only the report, through a
// checked handle (a second name of an outside file is replaced, not written through; a name the
// seam calls a link is not written at all, and the run goes on).
TEST_F(Install, AnElevatedRunWorksInTheWorkFolderAndWritesTheUserOnlyTheReport) {
  FVars.TmpDir = FDir.Path() + L"\\";
  FVars.PTmpDir = FDir.Path() + L"\\zel\\";
  FVars.InstRepFile = FVars.PTmpDir + L"\\instreport.txt";
  FVars.WorkDir = FDir.Path() + L"\\common\\Zelmarine\\work\\";
  FEnv.Elevated = [] { return true; };
  // The injected security check reports all three folder properties as acceptable, so the work
  // root passes preparation.
  FEnv.RootSecurity = [](HANDLE, const std::wstring&, TFolderSecurity& s) {
    s = {true, true, true};
    return true;
  };
  const std::wstring work = FVars.WorkDir, user = FVars.PTmpDir;
  CreateDirectoryW(user.c_str(), nullptr);
  CreateDirectoryW(FDir.File(L"common").c_str(), nullptr);
  test::WriteFileBytes(FDir.File(L"outside.txt"), "precious");
  // The user's report name becomes a second name of outside.txt. Writing through it would change
  // outside.txt, which must still read "precious" afterwards.
  ASSERT_TRUE(CreateHardLinkW((user + L"instreport.txt").c_str(), FDir.File(L"outside.txt").c_str(),
                              nullptr));
  // The work root is prepared first, then a stray DLL is planted in its BinUtils folder. The run
  // must clear that folder before it places the helpers there.
  ASSERT_TRUE(PrepareWorkRoot(work, FEnv.RootSecurity).Ok);
  test::WriteFileBytes(work + L"BinUtils\\newdev.dll", "planted");
  FServer.Files["/files/a.zip"] = PackageZip("a");
  AddDevice(L"PCI\\A1", "/files/a.zip", L"PCI\\VEN_1&DEV_A");

  auto t = Run();  // sets the user's folders as save paths: the elevated run ignores them
  EXPECT_EQ(t->ErrCode, 0) << Narrow(t->ErrMsg);
  EXPECT_FALSE(test::FileExists(work + L"BinUtils\\newdev.dll"));
  // The 32-bit helper path comes from the work folder, not the user's.
  EXPECT_EQ(t->Helpers().Path32, work + L"BinUtils\\devput32.exe");
  std::string calls = test::ReadFileBytes(work + L"BinUtils\\stub_calls.log");
  EXPECT_NE(calls.find("|PCI\\VEN_1&DEV_A|" + Narrow(work) + "drivers\\unzip\\a\\x86\\drv.inf|"),
            std::string::npos)
      << calls;
  EXPECT_TRUE(test::FileExists(work + L"drivers\\a.zip"));
  // The save paths Run set under the user's folder are never created.
  EXPECT_FALSE(test::FileExists(FDir.Path() + L"\\drivers"));
  EXPECT_FALSE(test::FileExists(user + L"BinUtils"));
  EXPECT_EQ(test::ReadFileBytes(FDir.File(L"outside.txt")), "precious");
  const std::string done = "DevInst: PCI\\A1, RemIdDrv: 7, NeedReboot: 0, InstResult: SUCCESS (0)";
  // The report reaches both places: the user's copy through the checked handle, and the work
  // folder's own copy.
  EXPECT_NE(test::ReadFileBytes(user + L"instreport.txt").find(done), std::string::npos);
  EXPECT_NE(test::ReadFileBytes(work + L"instreport.txt").find(done), std::string::npos);

  // The user's report is emptied. The probe then makes every handle opened on that name look like
  // a reparse point.
  test::WriteFileBytes(user + L"instreport.txt", "");
  // The report is not written there at all and stays empty, while the run and the work folder's
  // report carry on.
  SetHandleFactsProbe([&](const std::wstring& path, THandleFacts& f) {
    if (path.find(L"\\zel\\") != std::wstring::npos && path.find(L"instreport") != std::wstring::npos)
      f.Attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  });
  auto again = Run(L"PCI\\A1");
  // The probe is process-wide, so it is cleared right after the run it was meant for.
  SetHandleFactsProbe(nullptr);
  EXPECT_EQ(again->ErrCode, 0) << Narrow(again->ErrMsg);
  EXPECT_EQ(test::ReadFileBytes(user + L"instreport.txt"), "");
  EXPECT_EQ(Installed().size(), 1u);
  EXPECT_NE(test::ReadFileBytes(work + L"instreport.txt").find(done), std::string::npos);
}

TEST_F(Install, ADigestInLowerCaseFromTheServiceMatches) {
  FServer.Files["/files/a.zip"] = PackageZip("a");
  AddDevice(L"PCI\\A1", "/files/a.zip", L"PCI\\VEN_1");
  std::wstring& hash = FDevices[1].RemFnHash;
  // Only the letter case of the declared digest changes. Matching ignores case, so the archive is
  // fsGood.
  for (wchar_t& c : hash) c = static_cast<wchar_t>(towlower(c));
  auto t = Run();
  EXPECT_EQ(t->ErrCode, 0);
  EXPECT_EQ(t->UrlList()[0].FileStat, fsGood);
  EXPECT_NE(StubCalls().find("|PCI\\VEN_1|"), std::string::npos);
  // The archive on disk is kept, not fetched again.
  size_t requests = FServer.Server.Requests().size();
  // The archive on disk matches the lower-case digest, so this run makes no request.
  t = Run();
  EXPECT_EQ(t->ErrCode, 0);
  EXPECT_EQ(FServer.Server.Requests().size(), requests);
}

// Helper runs that fail are named at the end; the restart the others need is still asked for.
TEST_F(Install, DevicesWhoseInstallFailedAreNamedBeforeTheRestartPrompt) {
  FServer.Files["/files/a.zip"] = PackageZip("a");
  FServer.Files["/files/b.zip"] = PackageZip("b");
  AddDevice(L"PCI\\A1", "/files/a.zip", L"PCI\\VEN_1&DEV_A1");
  AddDevice(L"PCI\\A2", "/files/a.zip", L"PCI\\VEN_1&DEV_A2");
  AddDevice(L"PCI\\B1", "/files/b.zip", L"PCI\\VEN_1&DEV_B1", L"x86\\missing.inf");
  // Every helper run asks for a restart, except the device named in ZEL_STUB_EXIT_IF, which gets
  // the error code given after "=". The B1 offer points at an inf its archive does not contain.
  SetEnvironmentVariableW(L"ZEL_STUB_EXIT", L"2147483648");
  SetEnvironmentVariableW(L"ZEL_STUB_EXIT_IF", L"PCI\\VEN_1&DEV_A2=3758096907");
  auto t = Run();
  // The override is process-wide, so it is removed as soon as the run ends.
  SetEnvironmentVariableW(L"ZEL_STUB_EXIT_IF", nullptr);
  EXPECT_TRUE(t->PcNeedReboot);
  TInstallMessage m = InstallOutcomeMessage(*t);
  EXPECT_EQ(m.Kind, TInstallMessageKind::Error);
  EXPECT_EQ(m.TextId, L"strrsInstSomeFailed");
  // The failed devices are listed in order, and the restart that A1 needed is still prompted for
  // after the error.
  EXPECT_EQ(m.Value, L"Device PCI\\A2\r\nDevice PCI\\B1");
  EXPECT_TRUE(m.ThenRebootPrompt);
  // Without a restart to ask for, the failures are the whole message.
  SetEnvironmentVariableW(L"ZEL_STUB_EXIT", L"0");
  t = Run();
  m = InstallOutcomeMessage(*t);
  EXPECT_EQ(m.TextId, L"strrsInstSomeFailed");
  // With every helper succeeding, only B1 and its missing inf remain, and there is no restart to
  // prompt for.
  EXPECT_EQ(m.Value, L"Device PCI\\B1");
  EXPECT_FALSE(m.ThenRebootPrompt);
  // An archive that could not be fetched as well: its devices come first, then the others
  // that failed, and the restart is still asked for.
  AddDevice(L"PCI\\C1", "/files/missing.zip", L"PCI\\VEN_1&DEV_C1");
  SetEnvironmentVariableW(L"ZEL_STUB_EXIT", L"2147483648");
  SetEnvironmentVariableW(L"ZEL_STUB_EXIT_IF", L"PCI\\VEN_1&DEV_A2=3758096907");
  t = Run();
  SetEnvironmentVariableW(L"ZEL_STUB_EXIT_IF", nullptr);
  EXPECT_EQ(t->ErrCode, kInstSomeFailed);
  m = InstallOutcomeMessage(*t);
  EXPECT_EQ(m.TextId, L"strrsInstCancelPartial");
  // Devices whose archive failed come first, then those whose install failed. The whole list is
  // framed by CRLF pairs.
  EXPECT_EQ(m.Value, L"\r\nDevice PCI\\C1\r\nDevice PCI\\A2\r\nDevice PCI\\B1\r\n\r\n");
  EXPECT_TRUE(m.ThenRebootPrompt);
}

// Writes an archive whose central directory claims 2 GiB: sparse on disk, more than a 32-bit
// process can allocate in one piece.
void WriteHugeDirectoryArchive(const std::wstring& path) {
  // The handle is opened exclusive and always truncated, so each call starts from an empty file.
  THandle huge(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  ASSERT_TRUE(huge.IsValid());
  // The claimed directory size of 0x7FFF0000 bytes is just under 2 GiB.
  const uint32_t cdSize = 0x7FFF0000u;
  LARGE_INTEGER at;
  at.QuadPart = cdSize;
  // Moving the pointer past the end before writing makes the file cdSize bytes of unwritten space
  // followed by the record.
  ASSERT_TRUE(SetFilePointerEx(huge.Get(), at, nullptr, FILE_BEGIN));
  std::string eocd;
  // This is the end-of-central-directory record: the standard ZIP signature, then the fields
  // below, 22 bytes in all.
  test::Put32(eocd, 0x06054b50);
  // One 32-bit zero fills both 16-bit disk-number fields.
  test::Put32(eocd, 0);  // disks
  test::Put16(eocd, 1);  // entries here
  test::Put16(eocd, 1);  // entries in all
  test::Put32(eocd, cdSize);
  // With the directory at offset 0 and cdSize long, it fills everything before the record, so a
  // reader would try to load it all at once.
  test::Put32(eocd, 0);  // directory offset
  test::Put16(eocd, 0);  // comment
  DWORD written = 0;
  ASSERT_TRUE(
      WriteFile(huge.Get(), eocd.data(), static_cast<DWORD>(eocd.size()), &written, nullptr));
}

// A local failure while unpacking one archive (its folder cannot be made, memory runs out on a
// huge central directory) fails that archive; the others install.
TEST_F(Install, AnArchiveThatCannotBeUnpackedHereFailsAlone) {
  FServer.Files["/files/good.zip"] = PackageZip("good");
  FServer.Files["/files/bad.zip"] = PackageZip("bad");
  AddDevice(L"PCI\\GOOD", "/files/good.zip", L"PCI\\VEN_1&DEV_G");
  // The unpack folder must exist so a file can be placed where bad.zip's own folder would go.
  ASSERT_TRUE(ForceDirectories(FDir.Path() + L"\\drivers\\unzip"));
  // The first pass adds the BAD device. The second pass reuses that same record (index 2) and
  // points it at an archive the server does not have.
  for (bool folderBlocked : {true, false}) {
    SCOPED_TRACE(folderBlocked ? "unpack folder blocked" : "central directory of 2 GiB");
    THandle blocker;
    if (folderBlocked) {
      AddDevice(L"PCI\\BAD", "/files/bad.zip", L"PCI\\VEN_1&DEV_B");
      // A file where the unpack folder must go, held open so it cannot be deleted.
      blocker.Attach(CreateFileW(Saved(L"unzip\\bad").c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_ALWAYS, 0, nullptr));
      ASSERT_TRUE(blocker.IsValid());
    } else {
      FDevices[2].URL = FServer.Url("/files/huge.zip");
      // With the declared size and digest cleared, the pre-written huge.zip is accepted as already
      // saved and goes straight to unpacking.
      FDevices[2].RemFnSize.clear();  // taken as it is on disk
      FDevices[2].RemFnHash.clear();
      WriteHugeDirectoryArchive(Saved(L"huge.zip"));
    }
    // The stub log is removed so this pass's check sees only this run's helper calls.
    DeleteFileW((FDir.Path() + L"\\BinUtils\\stub_calls.log").c_str());
    auto t = Run();
    EXPECT_EQ(t->ErrCode, kInstSomeFailed) << Narrow(t->ErrMsg);
    ASSERT_EQ(t->UrlList().size(), 2u);
    EXPECT_EQ(t->UrlList()[0].FileStat, fsGood);
    EXPECT_EQ(t->UrlList()[1].FileStat, fsUnzipFailed);
    EXPECT_NE(StubCalls().find("|PCI\\VEN_1&DEV_G|"), std::string::npos) << StubCalls();
    // The archive that failed is the only failure named, framed by CRLF pairs as in the earlier
    // mixed case.
    EXPECT_EQ(t->FailInstDevNames, L"\r\nDevice PCI\\BAD\r\n\r\n");
  }
}

// Reports as a download sends them: (archive, bytes, tick count) and the figure then shown
// (-1: unchanged). Every archive is measured from its own first bytes.
TEST(InstallText, SpeedIsMeasuredPerArchiveOverWholeSeconds) {
  // Each row feeds one report. The table fits this rule: a figure appears once a whole second has
  // passed since the archive's first report with bytes, and it is computed from that point. For
  // example, 102400 bytes at 1100 to 1126400 at 2100 is 1000 KiB over one second, so 1000 is
  // shown.
  struct {
    int Arc;
    int64_t Bytes;
    uint32_t Now;
    double Shown;
  } reports[] = {
      {1, 0, 1000, 0},               {1, 102400, 1100, 0},
      {1, 204800, 1900, -1},         {1, 1126400, 2100, 1000},  // 900 KiB in 1 s
      {1, 5120000, 4200, 1950},      // 3900 KiB in 2 s
      {2, 0, 4300, 0},               {2, 51200, 4400, 0},
      {2, 102400, 5500, 50},         // the second archive's own 50 KiB in 1 s
      {3, 204800, 5600, 0},          // a resumed archive starts with its part
      {3, 409600, 6700, 200},
      {3, 0, 6800, 0},               // the server ignored the range: started over
      {3, 20480, 6900, 0},           {3, 40960, 7900, 20},
      {4, 0, 0xFFFFFD00u, 0},        {4, 30720, 0xFFFFFE00u, 0},
      {4, 61440, 0x00000200u, 30},   // across the tick count's wrap
  };
  TSpeedMeter meter;
  for (const auto& r : reports) {
    SCOPED_TRACE(std::to_string(r.Arc) + "/" + std::to_string(r.Bytes));
    bool changed = meter.Update(r.Arc, r.Bytes, r.Now);
    // Every row with a figure, including the zeros at each archive's start, must report a change;
    // rows marked -1 must not.
    EXPECT_EQ(changed, r.Shown >= 0);
    if (changed) {
      EXPECT_DOUBLE_EQ(meter.KBps(), r.Shown);
    }
  }
  EXPECT_EQ(SpeedNumberText(1950), L"1950");
  // A figure below one KiB per second prints as "0".
  EXPECT_EQ(SpeedNumberText(0.04), L"0");
}

TEST(InstallText, ResultWordsAndSizes) {
  EXPECT_EQ(InstallResultText(0), L"SUCCESS (0)");
  // Known codes print their name followed by the decimal value. A code not in the table prints
  // UNKNOWN with its decimal value.
  EXPECT_EQ(InstallResultText(0xE0000235u), L"ERROR_IN_WOW64 (3758096949)");
  EXPECT_EQ(InstallResultText(12345), L"ERROR_INS_UTIL_RUN_FAILED (12345)");
  EXPECT_EQ(InstallResultText(0xDEADBEEFu), L"UNKNOWN (3735928559)");
  // The unit only steps up once a value passes 1024, so exactly 1024 bytes stays "1024 B" and
  // exactly 1 MiB stays "1024 KB".
  EXPECT_EQ(FormatSize(1024), L"1024 B");
  EXPECT_EQ(FormatSize(1536), L"1.5 KB");
  EXPECT_EQ(FormatSize(1048576), L"1024 KB");
  EXPECT_EQ(FormatSize(3u << 20), L"3 MB");
  // A trailing backslash is doubled before the closing quote. Otherwise the standard Windows
  // argument parsing would read it as escaping that quote.
  EXPECT_EQ(QuoteArgument(L"C:\\a b\\"), L"\"C:\\a b\\\\\"");
  // Every part is quoted, and true adds the trailing /d switch.
  EXPECT_EQ(HelperCommandLine(L"C:\\t\\devput32.exe", L"PCI\\X", L"C:\\u\\a.inf", true),
            L"\"C:\\t\\devput32.exe\" \"PCI\\X\" \"C:\\u\\a.inf\" /d");
  // A hardware id containing a line break produces no command line at all, so the caller has
  // nothing to run.
  EXPECT_EQ(HelperCommandLine(L"h.exe", L"PCI\\X\r\n", L"a.inf", false), L"");
}

}  // namespace
}  // namespace zel
