// A real window owning a real scan, closed at every stage of the scan: the worker is stopped
// and gone before the window is, and nothing of it reaches the window afterwards.
#include <gtest/gtest.h>

#include "core/DebugLog.h"
#include "core/worker/Worker.h"
#include "scan/ScanThread.h"
#include "devices/SetupApi.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

int GViolations = 0;  // a screen call or handler that reached a window that is gone
int GScansAlive = 0;
int GScreenCalls = 0;

class TCountedScan : public TScanThread {
 public:
  TCountedScan(TScanEnv env, TScanView& view) : TScanThread(std::move(env), view) { ++GScansAlive; }
  ~TCountedScan() override { --GScansAlive; }
};

// What the scan works with besides its window: the machine's facts and the service.
struct TScanSetup {
  TSettings Settings;
  TSysVars Vars;
  TSysInfo Info;
  std::string ServiceKey;
  std::wstring TmpDir;
};

// The scanning page, reduced to a status line and the class list, in a top-level window that
// owns the device lists and the scan.
class TScanWindow : public TScanView {
 public:
  enum class TClose { Close, Destroy };

  explicit TScanWindow(TScanSetup& setup) : FSetup(setup) {
    static bool registered = false;
    if (!registered) {
      WNDCLASSW wc{};
      wc.lpfnWndProc = Proc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"ZelScanCloseTest";
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
      RegisterClassW(&wc);
      registered = true;
    }
    FHwnd = CreateWindowExW(0, L"ZelScanCloseTest", L"Scan", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
                            10, 400, 300, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    FStatus = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 5, 5, 380, 20, FHwnd,
                              nullptr, nullptr, nullptr);
    FRows = CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 5, 30, 380, 230,
                            FHwnd, nullptr, nullptr, nullptr);
  }

  HWND Hwnd() const { return FHwnd; }
  bool Done() const { return FDone; }
  bool Success() const { return FSuccess; }

  void StartScan() {
    TScanEnv env;
    env.DrvList = &FDevices;
    env.GuidList = &FClasses;
    env.Settings = &FSetup.Settings;
    env.Store = TSettingsStore::Of(FSetup.Settings);
    env.Vars = &FSetup.Vars;
    env.SysInfo = &FSetup.Info;
    env.Packet.ServiceKey = FSetup.ServiceKey;
    env.Packet.TmpDir = FSetup.TmpDir;
    env.Installed = InstalledListEnv(FSetup.Settings, FSetup.Vars);
    env.IfaceLang = L"English (US)";
    env.Store = TSettingsStore::Of(FSetup.Settings);
    env.PaceProgress = false;
    auto* scan = new TCountedScan(env, *this);
    scan->SilentScan = true;
    scan->OnTerminate = [this](TWorkerThread& w) {
      Touch();
      FDone = true;
      FSuccess = static_cast<TScanThread&>(w).Success;
      SetWindowTextW(FStatus, FSuccess ? L"done" : L"failed");
    };
    FLink.Start(scan);
  }

  // The scanning page as the worker sees it: every call touches a control of the window.
  std::wstring Text(const std::wstring& id) override {
    Touch();
    return id;
  }
  void ResetScanView(const std::wstring& status) override {
    Touch();
    SendMessageW(FRows, LB_RESETCONTENT, 0, 0);
    SetWindowTextW(FStatus, status.c_str());
  }
  void AddClassRow(int, const std::wstring& className, const std::wstring& status) override {
    Touch();
    SendMessageW(FRows, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(className.c_str()));
    SetWindowTextW(FStatus, status.c_str());
  }
  void ShowScanProgress(int, int tot, bool, int) override {
    Touch();
    SetWindowTextW(FStatus, (std::to_wstring(tot) + L"%").c_str());
  }
  void ShowStatusText(const std::wstring& text) override {
    Touch();
    SetWindowTextW(FStatus, text.c_str());
    LastStatus = text;
  }

  std::wstring LastStatus;  // of ShowStatusText
  void StartBusyProgress() override { Touch(); }
  void StopBusyProgress() override { Touch(); }
  void ShowWait() override { Touch(); }
  void CloseWait() override { Touch(); }
  bool AskRetry(const std::wstring&) override {
    Touch();
    return false;
  }
  void OpenURL(const std::wstring&) override { Touch(); }
  TDevListView& DevListView() override {
    Touch();
    return FPlain;
  }

 private:
  static constexpr unsigned kAlive = 0x5CA11ED;

  void Touch() {
    ++GScreenCalls;
    if (FMagic != kAlive || !IsWindow(FHwnd) || !IsWindow(FStatus) || !TMainThread::IsMainThread())
      ++GViolations;
  }

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<TScanWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
      case WM_CLOSE:
        // The user closes the window: the scan ends first, then the window goes.
        self->FLink.Stop();
        DestroyWindow(hwnd);
        return 0;
      case WM_DESTROY:
        // Destroyed without a close (the program exiting from its tray menu).
        self->FLink.Stop();
        return 0;
      case WM_NCDESTROY:
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        delete self;
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }

  ~TScanWindow() override { FMagic = 0; }

  TScanSetup& FSetup;
  unsigned FMagic = kAlive;
  HWND FHwnd = nullptr;
  HWND FStatus = nullptr;
  HWND FRows = nullptr;
  TDrvList FDevices;
  TGUIDList FClasses;
  TPlainDevListView FPlain;
  TWorkerLink FLink;
  bool FDone = false;
  bool FSuccess = false;
};

class ScanClose : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadSetupApi());
    wchar_t url[256] = L"";
    GetEnvironmentVariableW(L"ZEL_REFSERVICE_URL", url, 256);
    ASSERT_NE(url[0], 0);
    std::wstring state = test::EnvPath(L"ZEL_REFSERVICE_STATE");
    test::WriteFileBytes(state + L"\\faults", "");
    TSettings& s = FSetup.Settings;
    s.ScanAPIHost = url;
    s.ScanAPIURI = L"/api/[APIVERS]/scan?v=[PVERS]&hash=[HASH]&lang=[IFLANG]";
    s.ProjURL = L"http://127.0.0.1/site/";
    s.AppSettingsKey = L"Software\\ZelmarineTests\\ScanClose";
    s.InstallID = L"00112233445566778899AABBCCDDEEFF";
    s.IDLang = 1;
    RegDeleteKeyW(HKEY_CURRENT_USER, s.AppSettingsKey.c_str());
    FSetup.Vars.AppName = L"zelmarine";
    FSetup.Vars.LVers = L"1.0.0.7";
    FSetup.Vars.PTmpDir = FTmp.Path() + L"\\";
    FSetup.Vars.InstRepFile = FTmp.File(L"instreport.txt");
    FSetup.Info.WindowsTypeEx.Abbr = L"10-64";
    FSetup.ServiceKey = test::ReadFileBytes(test::EnvPath(L"ZEL_SERVICE_PUBLIC_BLOB"));
    FSetup.TmpDir = FTmp.Path();
    GViolations = 0;
    GScreenCalls = 0;
  }
  void TearDown() override {
    RegDeleteKeyW(HKEY_CURRENT_USER, FSetup.Settings.AppSettingsKey.c_str());
  }

  test::TTempDir FTmp;
  TScanSetup FSetup;
};

TEST_F(ScanClose, ClosingTheWindowAtAnyStageEndsTheScanFirst) {
  // One scan to its end gives the span over which the closes are spread.
  DWORD start = GetTickCount();
  auto* full = new TScanWindow(FSetup);
  ASSERT_NE(full->Hwnd(), nullptr) << "no display";
  HWND fullHwnd = full->Hwnd();
  full->StartScan();
  PumpMessagesUntil([&] { return full->Done(); });
  DWORD span = GetTickCount() - start;
  EXPECT_TRUE(full->Success());
  EXPECT_GT(GScreenCalls, 20) << "the scan did not drive its window";
  DestroyWindow(fullHwnd);
  ASSERT_EQ(GScansAlive, 0);
  ASSERT_EQ(GViolations, 0);

  // From right after the start to just past the end, the window closed by the user and
  // destroyed outright in turn.
  const int rounds = 10;
  for (int i = 0; i < rounds; ++i) {
    SCOPED_TRACE(i);
    auto* window = new TScanWindow(FSetup);
    HWND hwnd = window->Hwnd();
    window->StartScan();
    DWORD closeAt = GetTickCount() + span * static_cast<DWORD>(i) / (rounds - 2);
    PumpMessagesUntil([&] { return GetTickCount() >= closeAt; });
    if (i % 2 == 0)
      SendMessageW(hwnd, WM_CLOSE, 0, 0);
    else
      DestroyWindow(hwnd);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(GScansAlive, 0) << "the scan outlived its window";
    // Whatever the worker had queued for the window would arrive now.
    DWORD settle = GetTickCount() + 50;
    PumpMessagesUntil([&] { return GetTickCount() >= settle; });
    EXPECT_EQ(GViolations, 0);
  }
}

TEST_F(ScanClose, ClosingDuringThePauseBetweenSilentAttemptsDoesNotWaitItOut) {
  FSetup.Settings.ScanAPIHost = L"http://127.0.0.1:9";  // nothing listens there
  auto* window = new TScanWindow(FSetup);
  HWND hwnd = window->Hwnd();
  ASSERT_NE(hwnd, nullptr) << "no display";
  window->StartScan();
  // Once the request is on its way, the first attempt fails within milliseconds and the scan
  // pauses 5 s before the next.
  PumpMessagesUntil(
      [&] { return window->LastStatus == L"strrsSearchingDriver..." || window->Done(); });
  DWORD until = GetTickCount() + 700;
  PumpMessagesUntil([&] { return GetTickCount() >= until || window->Done(); });
  ASSERT_FALSE(window->Done());
  DWORD start = GetTickCount();
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  DWORD took = GetTickCount() - start;
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(GScansAlive, 0);
  EXPECT_EQ(GViolations, 0);
  EXPECT_LT(took, 3000u) << "the close waited for the pause to end";
}

}  // namespace
}  // namespace zel
