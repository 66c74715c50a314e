#pragma once
// The control ids of the main window (GWLP_ID of each child window). Texts change with the
// language, ids do not: tests and assistive tools find a control by its id from the top-level
// window (unique over the whole window, not only among siblings). A control made of a frame and
// an inner system control (edit fields, combo boxes, the tree) carries the id on the inner one,
// the window that takes the typing. The table is in ui/main/README.md.
#include <windows.h>

namespace zel::ui::ids {

// The frame: header, page strip, footer.
constexpr int kMinimise = 101;
constexpr int kClose = 102;
constexpr int kPageStrip = 103;
constexpr int kPhoneSupport = 104;
constexpr int kPhoneNumber = 105;
constexpr int kLanguageButton = 106;
constexpr int kSettingsLink = 107;
constexpr int kHelpLink = 108;
constexpr int kAboutLink = 109;
constexpr int kStripLabel = 110;  // + 0..3, the four page names on the strip

// The pages (panels). Overview, scanning and results are sub-pages of the first page.
constexpr int kPages = 200;
constexpr int kUpdatesPage = 201;
constexpr int kSubPages = 202;
constexpr int kOverviewPage = 203;
constexpr int kScanningPage = 204;
constexpr int kResultsPage = 205;
constexpr int kRequestPage = 206;
constexpr int kBackupPage = 207;
constexpr int kToolsPage = 208;
constexpr int kSettingsPage = 209;
constexpr int kPageTitle = 210;  // + 0..3, the titles of request, backup, tools, settings

// Overview.
constexpr int kScanNow = 300;
constexpr int kLastScan = 301;
constexpr int kLastScanDate = 302;
constexpr int kOutdatedCount = 303;
constexpr int kStatusPicture = 304;
constexpr int kFactValue = 310;  // + 0..6: maker, model, processor, board, memory, Windows, devices

// Scanning.
constexpr int kScanStatus = 400;
constexpr int kClassGauge = 401;
constexpr int kTotalGauge = 402;
constexpr int kClassGrid = 403;

// Results.
constexpr int kOfferCount = 500;
constexpr int kBackToOverview = 501;
constexpr int kUpdateAll = 502;
constexpr int kResultsNote = 503;
constexpr int kDriverGrid = 504;

// Driver request.
constexpr int kRequestField = 600;  // + 0 device group, 1 maker, 2 model, 3 Windows, 4 description
constexpr int kRequestSend = 605;

// Backup.
constexpr int kDeviceTree = 700;
constexpr int kBackupNow = 701;
constexpr int kDriverDetail = 710;  // + 0 provider, 1 version, 2 date, 3 Windows

// Partner tools.
constexpr int kToolButton = 800;  // + 0..1
constexpr int kToolName = 810;    // + 0..1
constexpr int kToolStatus = 820;  // + 0..1
constexpr int kToolGauge = 830;   // + 0..1

// Settings.
constexpr int kSettingsCheck = 900;  // + 0 start with Windows, 1 close to the tray, 2 use the proxy
constexpr int kProxyField = 910;     // + 0 host, 1 port, 2 login, 3 password
constexpr int kSettingsOK = 920;
constexpr int kSettingsCancel = 921;
constexpr int kHiddenList = 930;
constexpr int kShowAgain = 931;

inline void SetId(HWND w, int id) {
  if (w) SetWindowLongPtrW(w, GWLP_ID, id);
}

}  // namespace zel::ui::ids
