// Pages 2 to 5 of the main window in this process, driven by window messages as a person would
// drive them: the driver request against the reference service, the backup tree, the partner
// tools' downloads, the settings with the Run entry, the proxy and the hidden updates.
#include <gtest/gtest.h>
// The program's headers expect what the lean windows.h leaves out.
#include <shellapi.h>

#include <algorithm>
#include <map>
#include <memory>

#include "core/DebugLog.h"
#include "core/Settings.h"
#include "core/Startup.h"
#include "core/win/Registry.h"
#include "core/worker/Worker.h"
#include "devices/DeviceModules.h"
#include "scan/HiddenOffers.h"
#include "tests/mainwin/MainProbe.h"
#include "tests/gallery/Shot.h"
#include "tests/mainwin/MainFind.h"
#include "tests/mainwin/MainMachine.h"
#include "tests/service/ForwardingProxy.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/InfoForm.h"
#include "ui/lang/Lang.h"
#include "ui/main/MainForm.h"

namespace zel {
namespace {

namespace ids = ui::ids;
using test::Machine;
using test::Pump;
using test::PumpUntil;
using test::ServiceUrl;
using test::TMachine;

std::string Narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s += c < 128 ? static_cast<char>(c) : '?';
  return s;
}

// Every message dialog is noted and answered: Retry or OK by default, Cancel when asked to.
std::vector<std::wstring> gDialogs;
bool gAnswerCancel = false;
bool gAnswering = false;
void CALLBACK AnswerDialogs(HWND, UINT, UINT_PTR, DWORD) {
  ui::TInfoForm& dialog = ui::InfoForm();
  if (!dialog.InModal() || !IsWindowVisible(dialog.Hwnd())) {
    gAnswering = false;
    return;
  }
  if (gAnswering) return;
  gAnswering = true;
  gDialogs.push_back(dialog.Message().Text());
  for (ui::TSkinButton* b : {&dialog.BtnCancel(), &dialog.BtnOK(), &dialog.BtnRetry()}) {
    const bool cancel = b == &dialog.BtnCancel();
    if (IsWindowVisible(b->Hwnd()) && cancel == gAnswerCancel) {
      PostMessageW(b->Hwnd(), BM_CLICK, 0, 0);
      return;
    }
  }
  // The variant has no such button: whichever it shows.
  for (ui::TSkinButton* b : {&dialog.BtnOK(), &dialog.BtnCancel(), &dialog.BtnRetry()})
    if (IsWindowVisible(b->Hwnd())) {
      PostMessageW(b->Hwnd(), BM_CLICK, 0, 0);
      return;
    }
}

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

bool RunEntryExists() {
  TRegKey key;
  return key.Open(HKEY_CURRENT_USER, kRunKey) && key.ValueExists(L"ZEL");
}

std::wstring UninstallKey(const std::wstring& guid) {
  return L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + guid;
}

class Pages : public ::testing::Test {
 protected:
  void SetUp() override {
    TMachine& m = Machine();
    FState = test::EnvPath(L"ZEL_REFSERVICE_STATE");
    ASSERT_FALSE(FState.empty());
    Faults("");
    m.Settings.ScanAPIHost = ServiceUrl();
    m.Settings.UseProxy = false;
    m.Settings.AutoRun = true;
    m.Settings.CloseToTray = true;
    lang::SetActiveLanguage(1);
    gDialogs.clear();
    gAnswerCancel = false;
    gAnswering = false;
    FTimer = SetTimer(nullptr, 0, 50, AnswerDialogs);
  }
  void TearDown() override {
    KillTimer(nullptr, FTimer);
    Faults("");
    FForm.reset();
    ui::DestroyDialogs();
    Machine().Settings.UseProxy = false;
  }
  void Faults(const std::string& text) { test::WriteFileBytes(FState + L"\\faults", text); }

  ui::TMainForm& Open() {
    TMachine& m = Machine();
    ui::TMainEnv env;
    env.Vars = &m.Vars;
    env.Settings = &m.Settings;
    env.Info = &m.Info;
    // Wine gives every process a full token with a linked one: a test says which it means.
    env.Elevation.ElevatedToken = [this] { return FElevatedToken; };
    env.Launcher = FLauncher;
    FForm.reset();
    FForm = std::make_unique<ui::TMainForm>(env);
    FForm->Start();
    EXPECT_TRUE(PumpUntil([&] { return ui::TMainFormProbe::CountDone(*FForm); }));
    Pump(100);
    return *FForm;
  }

  void Click(HWND w) {
    SendMessageW(w, BM_CLICK, 0, 0);
    Pump(50);
  }
  void Type(HWND w, const std::wstring& text) { SetWindowTextW(w, text.c_str()); }
  std::wstring TextOf(HWND w) {
    wchar_t buf[512] = L"";
    GetWindowTextW(w, buf, 512);
    return buf;
  }

  void Shot(const std::wstring& name) {
    const std::wstring dir = test::EnvPath(L"ZEL_SCREENSHOTS");
    ASSERT_FALSE(dir.empty());
    CreateDirectoryW(dir.c_str(), nullptr);
    RedrawWindow(FForm->Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump(100);
    test::TImage image = test::CaptureWindow(FForm->Hwnd());
    ASSERT_EQ(image.Width, 750);
    std::map<DWORD, size_t> counts;
    for (DWORD p : image.Pixels) ++counts[p];
    EXPECT_GT(counts.size(), 30u) << Narrow(name);
    EXPECT_TRUE(test::SavePng(image, dir + L"\\pages-" + name + L".png"));
  }

  // Files of the driver requests the service has decoded so far.
  int DriverRequestsRecorded() {
    int n = 0;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((FState + L"\\requests\\*-drvreq.txt").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return 0;
    do {
      if (std::wstring(fd.cFileName).rfind(L"last-", 0) != 0) ++n;
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return n;
  }

  void FillRequest(const std::wstring& group, const std::wstring& vendor, const std::wstring& model,
                   const std::wstring& os, const std::wstring& descr) {
    const std::wstring values[5] = {group, vendor, model, os, descr};
    for (int i = 0; i < 5; ++i) Type(test::Ctl(FForm->Hwnd(), ids::kRequestField + i), values[i]);
  }

  std::unique_ptr<ui::TMainForm> FForm;
  std::wstring FState;
  UINT_PTR FTimer = 0;
  bool FElevatedToken = false;
  TLauncher* FLauncher = nullptr;  // null: the system's
};

// Records what it is asked to start and starts nothing; the shell route answers as told.
class TRecordingLauncher : public TLauncher {
 public:
  bool ShellTakes = true;
  std::vector<std::wstring> Calls;
  bool ThroughDesktopShell(const std::wstring& target) override {
    Calls.push_back(L"shell " + target);
    return ShellTakes;
  }
  bool Direct(const std::wstring& target, HWND) override {
    Calls.push_back(L"direct " + target);
    return true;
  }
};

TEST_F(Pages, DriverRequestChecksItsFieldsAndTheServiceRecordsAGoodOne) {
  ui::TMainForm& form = Open();
  form.SetActivePage(2, 1, true);
  ASSERT_EQ(test::ShownPage(form.Hwnd()), 2);
  const int before = DriverRequestsRecorded();
  struct {
    const char* Name;
    const wchar_t* Descr;
    int Missing;  // the field left empty, -1 for none
  } empty[] = {{"no vendor", L"line", 1}, {"no Windows", L"line", 3}, {"no description", L"", -1}};
  for (const auto& c : empty) {
    SCOPED_TRACE(c.Name);
    gDialogs.clear();
    FillRequest(L"Sound Card", c.Missing == 1 ? L"" : L"Acme", L"X-1", c.Missing == 3 ? L"" : L"Windows 7 64-bit",
                c.Descr);
    Click(test::Ctl(form.Hwnd(), ids::kRequestSend));
    ASSERT_EQ(gDialogs.size(), 1u);
    EXPECT_EQ(gDialogs[0], lang::Msg(L"strrsFillAllFields"));
    // Nothing sent, nothing cleared.
    EXPECT_EQ(DriverRequestsRecorded(), before);
    EXPECT_EQ(TextOf(test::Ctl(form.Hwnd(), ids::kRequestField + 2)), L"X-1");
  }
  // Two empty lines join to a single comma: filled. Lines with blanks or quotes are quoted.
  struct {
    const wchar_t* Memo;
    const char* Joined;
  } good[] = {{L"\r\n\r\n", ","}, {L"no sound\r\nsays \"hi\", then\r\nplain", "\"no sound\",\"says \"\"hi\"\", then\",plain"}};
  int sent = before;
  for (const auto& c : good) {
    SCOPED_TRACE(c.Joined);
    gDialogs.clear();
    FillRequest(L"Sound Card", L"Acme Audio", L"X-1", L"Windows 7 64-bit", c.Memo);
    Click(test::Ctl(form.Hwnd(), ids::kRequestSend));
    ASSERT_EQ(gDialogs.size(), 1u);
    EXPECT_EQ(gDialogs[0], lang::Msg(L"strrsSubmitRequestSuccess"));
    EXPECT_EQ(DriverRequestsRecorded(), ++sent);
    const std::string text = test::ReadFileBytes(FState + L"\\requests\\last-drvreq.txt");
    EXPECT_NE(text.find("Acme Audio"), std::string::npos);
    EXPECT_NE(text.find("Windows 7 64-bit"), std::string::npos);
    EXPECT_NE(text.find(std::string("<ddescr>") + c.Joined + "</ddescr>"), std::string::npos) << text;
    // The fields stay after a success.
    EXPECT_EQ(TextOf(test::Ctl(form.Hwnd(), ids::kRequestField + 1)), L"Acme Audio");
  }
  // The service's own error is shown with its codes and not repeated.
  Faults("errcode=7\nerrmsg=Request refused\ninterrcode=3\n");
  gDialogs.clear();
  Click(test::Ctl(form.Hwnd(), ids::kRequestSend));
  ASSERT_EQ(gDialogs.size(), 1u);
  EXPECT_EQ(gDialogs[0], L"Request refused\r\n" + lang::Msg(L"strrsErrorCode") + L" 7 (3)");
  // Unreachable: the warning until Cancel; the page stays filled.
  Faults("refuse=1\n");
  gDialogs.clear();
  gAnswerCancel = true;
  Click(test::Ctl(form.Hwnd(), ids::kRequestSend));
  ASSERT_EQ(gDialogs.size(), 1u);
  EXPECT_EQ(gDialogs[0], lang::Msg(L"strrsNeedInternet"));
  EXPECT_EQ(TextOf(test::Ctl(form.Hwnd(), ids::kRequestField + 2)), L"X-1");
  // Leaving the page and coming back clears every field.
  form.SetActivePage(1, 1, false);
  form.SetActivePage(2, 1, false);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(TextOf(test::Ctl(form.Hwnd(), ids::kRequestField + i)), L"") << i;
}

// The tree's nodes as (level, text, data) in display order.
struct TNode {
  int Level;
  std::wstring Text;
  HTREEITEM Item;
};
void WalkTree(HWND tree, HTREEITEM item, int level, std::vector<TNode>& out) {
  for (; item; item = TreeView_GetNextSibling(tree, item)) {
    wchar_t text[256] = L"";
    TVITEMW tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = 256;
    TreeView_GetItem(tree, &tv);
    out.push_back({level, text, item});
    WalkTree(tree, TreeView_GetChild(tree, item), level + 1, out);
  }
}

TEST_F(Pages, BackupTreeListsClassesAndDevicesAndShowsTheDriverUnderTheMouse) {
  ui::TMainForm& form = Open();
  // A class without devices, and a device whose class GUID differs only in letter case.
  TGUIDRec lonely;
  lonely.ClassGUID = L"{11111111-2222-3333-4444-555555555555}";
  lonely.ClassName = L"Lonely class";
  ui::TMainFormProbe::Classes(form).Add(lonely);
  TDrvRec odd = ui::TMainFormProbe::Devices(form)[1];
  odd.DevName = L"Odd-case device";
  for (wchar_t& ch : odd.ClassGUID) ch = static_cast<wchar_t>(towlower(ch));
  ui::TMainFormProbe::Devices(form).Add(odd);
  TDrvRec& first = ui::TMainFormProbe::Devices(form)[1];
  first.ProviderName = L"Acme Provider";
  first.DriverVersion = L"1.2.3.4";
  first.DriverDate = L"5-6-2020";
  form.SetActivePage(3, 1, true);
  ASSERT_EQ(test::ShownPage(form.Hwnd()), 3);
  ASSERT_FALSE(form.Busy());
  ui::TMainFormProbe::FillBackupTree(form);
  HWND tree = test::Ctl(form.Hwnd(), ids::kDeviceTree);
  std::vector<TNode> nodes;
  WalkTree(tree, TreeView_GetRoot(tree), 0, nodes);
  ASSERT_FALSE(nodes.empty());
  EXPECT_EQ(nodes[0].Text, Machine().Info.SysUserName);
  const TGUIDList& classes = ui::TMainFormProbe::Classes(form);
  const TDrvList& devices = ui::TMainFormProbe::Devices(form);
  int classNodes = 0, deviceNodes = 0;
  for (const TNode& n : nodes) (n.Level == 1 ? classNodes : n.Level == 2 ? deviceNodes : classNodes) += n.Level > 0;
  EXPECT_EQ(classNodes, classes.Count());
  // Every device sits under the class of exactly its GUID text; the odd-case one under none.
  int expectedDevices = 0;
  for (const TDrvRec& d : devices)
    if (FindGUIDIndex(d.ClassGUID, classes) > 0) ++expectedDevices;
  EXPECT_EQ(deviceNodes, expectedDevices);
  EXPECT_EQ(expectedDevices, devices.Count() - 1);
  const auto lonelyNode = std::find_if(nodes.begin(), nodes.end(), [](const TNode& n) { return n.Text == L"Lonely class"; });
  ASSERT_NE(lonelyNode, nodes.end());
  EXPECT_EQ(TreeView_GetChild(tree, lonelyNode->Item), nullptr);
  EXPECT_EQ(std::count_if(nodes.begin(), nodes.end(), [](const TNode& n) { return n.Text == L"Odd-case device"; }), 0);
  // Class images come from the system's class image list.
  EXPECT_NE(TreeView_GetImageList(tree, TVSIL_NORMAL), nullptr);

  auto hover = [&](HTREEITEM item) {
    RECT r{};
    TreeView_GetItemRect(tree, item, &r, TRUE);
    SendMessageW(tree, WM_MOUSEMOVE, 0, MAKELPARAM(r.left + 2, (r.top + r.bottom) / 2));
    Pump(20);
  };
  // The detail labels as the screen shows them: grey text has no pixel darker than its grey,
  // the device's own text (window text colour) has.
  auto darkest = [&](int i) {
    HWND label = test::Ctl(form.Hwnd(), ids::kDriverDetail + i);
    RedrawWindow(label, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const test::TImage image = test::CaptureWindow(label);
    int dark = 255;
    for (DWORD p : image.Pixels)
      dark = std::min(dark, static_cast<int>(std::max({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF})));
    return dark;
  };
  auto grey = [&](int i) { return darkest(i) >= 0x70 && darkest(i) <= 0x90; };
  // The first device of the list: its node is the first level-2 node whose text is its name.
  const auto firstNode = std::find_if(nodes.begin(), nodes.end(), [&](const TNode& n) {
    return n.Level == 2 && n.Text == first.DevName;
  });
  ASSERT_NE(firstNode, nodes.end());
  TreeView_EnsureVisible(tree, firstNode->Item);
  hover(firstNode->Item);
  EXPECT_EQ(test::TextOf(form.Hwnd(), ids::kDriverDetail + 0), L"Acme Provider");
  EXPECT_EQ(test::TextOf(form.Hwnd(), ids::kDriverDetail + 1), L"1.2.3.4");
  EXPECT_EQ(test::TextOf(form.Hwnd(), ids::kDriverDetail + 2), L"5-6-2020");
  EXPECT_FALSE(test::TextOf(form.Hwnd(), ids::kDriverDetail + 3).empty());
  EXPECT_LT(darkest(0), 0x50);
  // The computer and a class node: the hint and dashes, in grey.
  for (HTREEITEM item : {nodes[0].Item, lonelyNode->Item}) {
    TreeView_EnsureVisible(tree, item);
    hover(item);
    EXPECT_EQ(test::TextOf(form.Hwnd(), ids::kDriverDetail + 0), lang::Msg(L"strrsPleaseSelectDriver"));
    for (int i = 1; i < 4; ++i) EXPECT_EQ(test::TextOf(form.Hwnd(), ids::kDriverDetail + i), L"-");
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(grey(i)) << i << ": " << darkest(i);
  }
  // A click neither selects nor focuses.
  RECT r{};
  TreeView_EnsureVisible(tree, firstNode->Item);
  TreeView_GetItemRect(tree, firstNode->Item, &r, TRUE);
  const LPARAM at = MAKELPARAM(r.left + 2, (r.top + r.bottom) / 2);
  SendMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(tree, WM_LBUTTONUP, 0, at);
  SendMessageW(tree, WM_RBUTTONDOWN, MK_RBUTTON, at);
  SendMessageW(tree, WM_RBUTTONUP, 0, at);
  EXPECT_EQ(TreeView_GetSelection(tree), nullptr);
  EXPECT_NE(GetFocus(), tree);
}

TEST_F(Pages, SettingsAreStoredAtOnceOnOkAndCancelStoresNothing) {
  ui::TMainForm& form = Open();
  TSettings& s = Machine().Settings;
  s.ProxyHost = L"old.example";
  s.ProxyPort = L"8080";
  s.ProxyLogin = L"olduser";
  s.ProxyPassw = L"oldpass";
  s.AutoRun = true;
  s.CloseToTray = true;
  Click(test::Ctl(form.Hwnd(), ids::kSettingsLink));
  ASSERT_EQ(test::ShownPage(form.Hwnd()), 5);
  EXPECT_EQ(TextOf(test::Ctl(form.Hwnd(), ids::kProxyField + 0)), L"old.example");
  EXPECT_EQ((test::Checked(form.Hwnd(), ids::kSettingsCheck + 0) ? 1 : 0), 1);
  EXPECT_EQ((test::Checked(form.Hwnd(), ids::kSettingsCheck + 2) ? 1 : 0), 0);
  // The password field shows stars.
  EXPECT_EQ(SendMessageW(test::Ctl(form.Hwnd(), ids::kProxyField + 3), EM_GETPASSWORDCHAR, 0, 0), L'*');

  // Untick the start with Windows; a port of letters is stored as typed.
  Click(test::Ctl(form.Hwnd(), ids::kSettingsCheck + 0));
  Click(test::Ctl(form.Hwnd(), ids::kSettingsCheck + 1));
  Type(test::Ctl(form.Hwnd(), ids::kProxyField + 0), L"proxy.example");
  Type(test::Ctl(form.Hwnd(), ids::kProxyField + 1), L"abc");
  Type(test::Ctl(form.Hwnd(), ids::kProxyField + 2), L"user");
  Type(test::Ctl(form.Hwnd(), ids::kProxyField + 3), L"s3cret-Pw");
  Click(test::Ctl(form.Hwnd(), ids::kSettingsOK));
  EXPECT_EQ(test::ShownPage(form.Hwnd()), 1);
  EXPECT_FALSE(s.AutoRun);
  EXPECT_FALSE(s.CloseToTray);
  EXPECT_EQ(s.ProxyPort, L"abc");
  // In the registry now, not only at exit: the Run entry is gone at once.
  TSettings stored = s;
  stored.AutoRun = true;
  stored.ProxyHost.clear();
  stored.ProxyPassw.clear();
  ReadStoredSettings(stored);
  EXPECT_FALSE(stored.AutoRun);
  EXPECT_EQ(stored.ProxyHost, L"proxy.example");
  EXPECT_EQ(stored.ProxyPort, L"abc");
  EXPECT_EQ(stored.ProxyPassw, L"s3cret-Pw");
  EXPECT_FALSE(RunEntryExists());
  // The password is not stored in clear.
  {
    TRegKey key;
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, s.AppSettingsKey));
    auto raw = key.ReadBinary(L"ProxyPassw");
    std::wstring asText = key.ReadText(L"ProxyPassw").value_or(L"");
    EXPECT_EQ(asText.find(L"s3cret"), std::wstring::npos);
    if (raw) {
      std::string bytes(raw->begin(), raw->end());
      EXPECT_EQ(bytes.find("s3cret"), std::string::npos);
    }
  }

  // Ticking it again writes the entry at once.
  Click(test::Ctl(form.Hwnd(), ids::kSettingsLink));
  EXPECT_EQ((test::Checked(form.Hwnd(), ids::kSettingsCheck + 0) ? 1 : 0), 0);
  Click(test::Ctl(form.Hwnd(), ids::kSettingsCheck + 0));
  Click(test::Ctl(form.Hwnd(), ids::kSettingsOK));
  EXPECT_TRUE(s.AutoRun);
  EXPECT_TRUE(RunEntryExists());

  // Cancel after changing everything: nothing changes, and reopening shows the old values.
  Click(test::Ctl(form.Hwnd(), ids::kSettingsLink));
  for (int i = 0; i < 3; ++i) Click(test::Ctl(form.Hwnd(), ids::kSettingsCheck + i));
  for (int i = 0; i < 4; ++i) Type(test::Ctl(form.Hwnd(), ids::kProxyField + i), L"changed");
  Click(test::Ctl(form.Hwnd(), ids::kSettingsCancel));
  EXPECT_EQ(test::ShownPage(form.Hwnd()), 1);
  EXPECT_TRUE(s.AutoRun);
  EXPECT_EQ(s.ProxyHost, L"proxy.example");
  stored = s;
  stored.ProxyHost.clear();
  ReadStoredSettings(stored);
  EXPECT_EQ(stored.ProxyHost, L"proxy.example");
  EXPECT_TRUE(RunEntryExists());
  Click(test::Ctl(form.Hwnd(), ids::kSettingsLink));
  EXPECT_EQ(TextOf(test::Ctl(form.Hwnd(), ids::kProxyField + 0)), L"proxy.example");
  EXPECT_EQ(TextOf(test::Ctl(form.Hwnd(), ids::kProxyField + 3)), L"s3cret-Pw");
  EXPECT_EQ((test::Checked(form.Hwnd(), ids::kSettingsCheck + 0) ? 1 : 0), 1);
  Click(test::Ctl(form.Hwnd(), ids::kSettingsCancel));
  s.ProxyHost = s.ProxyPort = s.ProxyLogin = s.ProxyPassw = L"";
  s.CloseToTray = true;
}

TEST_F(Pages, TheProxyOfTheSettingsPageCarriesScanAndDriverRequest) {
  test::TForwardingProxy proxy;
  ui::TMainForm& form = Open();
  Click(test::Ctl(form.Hwnd(), ids::kSettingsLink));
  if ((test::Checked(form.Hwnd(), ids::kSettingsCheck + 2) ? 1 : 0) == 0) Click(test::Ctl(form.Hwnd(), ids::kSettingsCheck + 2));
  Type(test::Ctl(form.Hwnd(), ids::kProxyField + 0), L"127.0.0.1");
  Type(test::Ctl(form.Hwnd(), ids::kProxyField + 1), std::to_wstring(proxy.Port()));
  Type(test::Ctl(form.Hwnd(), ids::kProxyField + 2), L"");
  Type(test::Ctl(form.Hwnd(), ids::kProxyField + 3), L"");
  Click(test::Ctl(form.Hwnd(), ids::kSettingsOK));
  ASSERT_TRUE(Machine().Settings.UseProxy);
  // A scan from the button goes through it...
  SendMessageW(test::Ctl(form.Hwnd(), ids::kScanNow), BM_CLICK, 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return !form.Busy(); }, 120000));
  Pump(100);
  const int afterScan = proxy.Forwarded();
  EXPECT_GE(afterScan, 1);
  EXPECT_GT(Machine().Settings.LastScanDatei, 0);
  // ... and so does a driver request.
  form.SetActivePage(2, 1, true);
  FillRequest(L"Modem", L"Acme", L"M-56", L"Windows XP 32-bit", L"dial-up");
  gDialogs.clear();
  Click(test::Ctl(form.Hwnd(), ids::kRequestSend));
  ASSERT_EQ(gDialogs.size(), 1u);
  EXPECT_EQ(gDialogs[0], lang::Msg(L"strrsSubmitRequestSuccess"));
  EXPECT_EQ(proxy.Forwarded(), afterScan + 1);
  Machine().Settings.UseProxy = false;
  Machine().Settings.ProxyHost = Machine().Settings.ProxyPort = L"";
  WriteSettings(Machine().Settings, Machine().Vars);
}

TEST_F(Pages, HiddenOffersAreListedOnTheSettingsPageAndBroughtBack) {
  const TSettingsStore store = TSettingsStore::Of(Machine().Settings);
  const THiddenOffers hidden(store);
  hidden.UnhideAll();
  TDrvRec a, b;
  a.DeviceUID = L"PCI\\VEN_TEST&DEV_0001\\1";
  a.DevName = L"Test device A";
  a.nDriverVersion = L"2.0";
  a.nDriverDate = L"2024-01-02";
  b = a;
  b.DeviceUID = L"PCI\\VEN_TEST&DEV_0002\\1";
  b.DevName = L"Test device B";
  ASSERT_TRUE(hidden.Hide(a));
  ASSERT_TRUE(hidden.Hide(b));
  ui::TMainForm& form = Open();
  Click(test::Ctl(form.Hwnd(), ids::kSettingsLink));
  HWND list = test::Ctl(form.Hwnd(), ids::kHiddenList);
  ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
  auto row = [&](int i) {
    wchar_t text[256] = L"";
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    return std::wstring(text);
  };
  int rowB = row(0).find(L"Test device B") != std::wstring::npos ? 0 : 1;
  EXPECT_NE(row(rowB).find(L"2.0"), std::wstring::npos);
  EXPECT_NE(row(rowB).find(L"2024-01-02"), std::wstring::npos);
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(rowB), 0);
  Click(test::Ctl(form.Hwnd(), ids::kShowAgain));
  EXPECT_FALSE(hidden.IsHidden(b));
  EXPECT_TRUE(hidden.IsHidden(a));
  ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 1);
  EXPECT_NE(row(0).find(L"Test device A"), std::wstring::npos);
  Click(test::Ctl(form.Hwnd(), ids::kShowAgain));
  EXPECT_TRUE(hidden.List().empty());
  // Nothing left: a plain line says so and the button rests.
  ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(row(0), lang::Text(L"TMainForm", L"ts8LabelNoHidden.Caption"));
  EXPECT_FALSE(IsWindowEnabled(test::Ctl(form.Hwnd(), ids::kShowAgain)));
  Click(test::Ctl(form.Hwnd(), ids::kSettingsCancel));
}

TEST_F(Pages, PartnerToolIsStartedOnlyWhenItsDownloadMatches) {
  TSettings& s = Machine().Settings;
  for (const std::wstring* guid : {&s.DTool1GUID, &s.DTool2GUID}) RegDeleteKeyW(HKEY_CURRENT_USER, UninstallKey(*guid).c_str());
  ASSERT_EQ(s.DTool1Size.find(L'@'), std::wstring::npos) << "the build fills in the installers' sizes";
  ASSERT_EQ(s.DTool1MD5.size(), 32u);
  ui::TMainForm& form = Open();
  form.SetActivePage(4, 1, true);
  ASSERT_EQ(test::ShownPage(form.Hwnd()), 4);
  EXPECT_EQ(test::TextOf(form.Hwnd(), ids::kToolStatus + 0), lang::Text(L"TMainForm", L"ts3LabelNotInstalled.Caption"));

  // A matching download is started: the stub records itself as installed.
  Click(test::Ctl(form.Hwnd(), ids::kToolButton + 0));
  EXPECT_TRUE(PumpUntil([&] { return !!IsWindowEnabled(test::Ctl(form.Hwnd(), ids::kToolButton)); }, 30000));
  EXPECT_TRUE(gDialogs.empty()) << Narrow(gDialogs.empty() ? L"" : gDialogs[0]);
  EXPECT_TRUE(PumpUntil([&] { return ui::ToolInstalled(s.DTool1GUID); }, 20000));
  form.SetActivePage(4, 1, false);
  EXPECT_EQ(test::TextOf(form.Hwnd(), ids::kToolStatus + 0), lang::Text(L"TMainForm", L"ts3LabelInstalled.Caption"));

  // Another digest than the file's: refused with a clear message, never started, not kept.
  const std::wstring md5 = s.DTool2MD5;
  s.DTool2MD5 = std::wstring(32, L'0');
  Click(test::Ctl(form.Hwnd(), ids::kToolButton + 1));
  EXPECT_TRUE(PumpUntil([&] { return !!IsWindowEnabled(test::Ctl(form.Hwnd(), ids::kToolButton)); }, 30000));
  Pump(100);
  ASSERT_EQ(gDialogs.size(), 1u);
  EXPECT_EQ(gDialogs[0], lang::Text(L"TMainForm", L"ts3MsgBadInstaller.Caption"));
  Pump(1000);
  EXPECT_FALSE(ui::ToolInstalled(s.DTool2GUID));
  EXPECT_EQ(GetFileAttributesW((Machine().Vars.PTmpDir + L"tools\\" + ui::ToolFileNameOf(s.DTool2URI)).c_str()),
            INVALID_FILE_ATTRIBUTES);
  s.DTool2MD5 = md5;
  RegDeleteKeyW(HKEY_CURRENT_USER, UninstallKey(s.DTool1GUID).c_str());
}

TEST_F(Pages, AnElevatedProgramLeavesInstallersAndAddressesToTheDesktopShell) {
  TSettings& s = Machine().Settings;
  RegDeleteKeyW(HKEY_CURRENT_USER, UninstallKey(s.DTool1GUID).c_str());
  TRecordingLauncher launcher;
  FLauncher = &launcher;
  const std::wstring file = Machine().Vars.PTmpDir + L"tools\\" + ui::ToolFileNameOf(s.DTool1URI);
  const std::wstring url = L"https://support.example/zelmarine?topic=1";
  auto told = [](const std::wstring& what) {
    std::wstring t = lang::Msg(L"strrsOpenYourself");
    return t.replace(t.find(L"[PATH]"), 6, what);
  };
  struct {
    const char* Name;
    bool Elevated;
    bool ShellTakes;
    const wchar_t* Route;
    bool Told;
  } cases[] = {
      {"not elevated: started directly, as before", false, true, L"direct ", false},
      {"elevated: the desktop's shell starts it as the user", true, true, L"shell ", false},
      {"elevated, the shell refuses: never started, the user told where it is", true, false, L"shell ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FElevatedToken = c.Elevated;
    launcher.ShellTakes = c.ShellTakes;
    launcher.Calls.clear();
    ui::TMainForm& form = Open();
    form.ShowMainForm();
    form.SetActivePage(4, 1, true);
    gDialogs.clear();
    Click(test::Ctl(form.Hwnd(), ids::kToolButton + 0));
    EXPECT_TRUE(PumpUntil([&] { return !!IsWindowEnabled(test::Ctl(form.Hwnd(), ids::kToolButton)); }, 30000));
    Pump(200);
    form.OpenURL(url);
    Pump(200);
    EXPECT_EQ(launcher.Calls, (std::vector<std::wstring>{c.Route + file, c.Route + url}));
    const std::vector<std::wstring> expected =
        c.Told ? std::vector<std::wstring>{told(file), told(url)} : std::vector<std::wstring>{};
    EXPECT_EQ(gDialogs, expected);
  }
  FLauncher = nullptr;
  FElevatedToken = false;
}

TEST(ToolFiles, NamesAndChecksLeaveNothingUnchecked) {
  struct {
    const wchar_t* Uri;
    const wchar_t* Name;
  } names[] = {{L"/files/tool1-setup.exe", L"tool1-setup.exe"}, {L"/files/a_b-2.exe?v=1#x", L"a_b-2.exe"},
               {L"/files/", L""}, {L"/files/..", L""}, {L"/files/a b.exe", L""}, {L"/files/..\\x.exe", L""},
               {L"", L""}};
  for (const auto& c : names) EXPECT_EQ(ui::ToolFileNameOf(c.Uri), c.Name) << Narrow(c.Uri);
  const std::wstring file = Machine().Vars.PTmpDir + L"toolcheck.bin";
  test::WriteFileBytes(file, "abc");
  struct {
    const wchar_t* Size;
    const wchar_t* MD5;
    bool Matches;
  } checks[] = {{L"3", L"900150983CD24FB0D6963F7D28E17F72", true},
                {L"3", L"900150983cd24fb0d6963f7d28e17f72", true},
                {L"4", L"900150983CD24FB0D6963F7D28E17F72", false},
                {L"3x", L"900150983CD24FB0D6963F7D28E17F72", false},
                {L"3", L"900150983CD24FB0D6963F7D28E17F73", false},
                {L"3", L"900150983CD24FB0D6963F7D28E17F7", false},
                {L"", L"900150983CD24FB0D6963F7D28E17F72", false},
                {L"3", L"", false}};
  for (const auto& c : checks) EXPECT_EQ(ui::ToolFileMatches(file, c.Size, c.MD5), c.Matches) << Narrow(c.Size) << " " << Narrow(c.MD5);
  DeleteFileW(file.c_str());
  EXPECT_FALSE(ui::ToolFileMatches(file, L"3", L"900150983CD24FB0D6963F7D28E17F72"));
}

TEST_F(Pages, PagesTwoToFiveInThreeLanguages) {
  const TSettingsStore store = TSettingsStore::Of(Machine().Settings);
  TDrvRec a;
  a.DeviceUID = L"PCI\\VEN_TEST&DEV_0003\\1";
  a.DevName = L"Example network adapter";
  a.nDriverVersion = L"10.4.1";
  a.nDriverDate = L"2024-03-04";
  THiddenOffers(store).Hide(a);
  ui::TMainForm& form = Open();
  struct {
    int Id;
    const wchar_t* Code;
    const wchar_t* Problem;  // what a user of that language would write
  } languages[] = {{1, L"en1", L"No sound after the update"},
                   {18, L"ru18", L"\u041d\u0435\u0442 \u0437\u0432\u0443\u043a\u0430 \u043f\u043e\u0441\u043b\u0435 "
                                 L"\u043e\u0431\u043d\u043e\u0432\u043b\u0435\u043d\u0438\u044f"},
                   {17, L"ja17", L"\u66f4\u65b0\u5f8c\u306b\u97f3\u304c\u51fa\u306a\u3044"}};
  for (const auto& language : languages) {
    SCOPED_TRACE(language.Id);
    ASSERT_TRUE(lang::SetActiveLanguage(language.Id));
    form.SetActivePage(2, 1, true);
    // The group as the user picks it from the translated list.
    FillRequest(lang::Text(L"TMainForm", L"ts7ComboBox1.Item16"), L"Acme", L"X-1", L"Windows 10 64-bit",
                language.Problem);
    Shot(std::wstring(language.Code) + L"-request");
    form.SetActivePage(3, 1, true);
    Shot(std::wstring(language.Code) + L"-backup");
    form.SetActivePage(4, 1, true);
    Shot(std::wstring(language.Code) + L"-tools");
    Click(test::Ctl(form.Hwnd(), ids::kSettingsLink));
    Shot(std::wstring(language.Code) + L"-settings");
    Click(test::Ctl(form.Hwnd(), ids::kSettingsCancel));
  }
  THiddenOffers(store).Unhide(a.DeviceUID);
}

}  // namespace
}  // namespace zel
