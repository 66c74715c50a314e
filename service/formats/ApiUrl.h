#pragma once
// Addresses of the driver service and of the project web pages.
#include <string>

namespace zel {

constexpr int kApiKindScan = 2;
constexpr int kApiKindDrvReq = 3;

// What an address is made of: the embedded constants, settings, program facts and markers.
struct TApiUrlInputs {
  std::wstring ScanAPIHost;     // scheme and host (and port) of the service
  std::wstring ScanAPIHostDev;  // the same for its test installation
  std::wstring ScanAPIURI;      // path and query template of scans
  std::wstring DrvReqURI;       // path and query template of driver requests
  std::wstring ProjURL;         // project web site
  std::wstring InstallID;
  std::wstring LVers;
  int IDLang = 1;
  bool DevHost = false;    // marker "devhost" exists and is 1
  bool BetaDb = false;     // marker "betadb" exists and is 1
  bool DebugMode = false;
};

// The two-letter web code of an interface language 1..18 ("en" for both English variants);
// empty outside that range.
std::wstring WebLangCode(int idLang);

// Host (the test installation's with "devhost") directly followed by the template of the kind
// (2 scan, 3 driver request); [APIVERS], [PVERS], [HASH] and [IFLANG] replaced wherever they
// occur; then "&silent=1", "&debug=1" and "&betadb=1" as they apply, in that order.
std::wstring BuildApiURL(const TApiUrlInputs& in, int kind, bool silent);

// Web pages opened in the browser.
std::wstring HelpPageURL(const TApiUrlInputs& in);
std::wstring WebSiteURL(const std::wstring& caption, int idLang);
// errorTextBase64: the error text in the ANSI code page, Base64-encoded without line breaks;
// it is URL-encoded here.
std::wstring InternetProblemURL(const TApiUrlInputs& in, int errorCode, bool firstRun,
                                const std::string& errorTextBase64);

}  // namespace zel
