#include "service/formats/ApiUrl.h"

#include "service/formats/TextNum.h"
#include "service/formats/UrlEncode.h"

namespace zel {
namespace {

const wchar_t* const kWebCodes[18] = {L"en", L"en", L"de", L"es", L"fr", L"it",
                                      L"pl", L"pt", L"cs", L"nl", L"se", L"fi",
                                      L"no", L"tr", L"ko", L"cn", L"ja", L"ru"};

std::wstring LangQuery(int idLang) { return L"?setlang=" + WebLangCode(idLang); }

}  // namespace

std::wstring WebLangCode(int idLang) {
  if (idLang < 1 || idLang > 18) return L"";
  return kWebCodes[idLang - 1];
}

std::wstring BuildApiURL(const TApiUrlInputs& in, int kind, bool silent) {
  std::wstring url = in.DevHost ? in.ScanAPIHostDev : in.ScanAPIHost;
  if (kind == kApiKindScan) url += in.ScanAPIURI;
  if (kind == kApiKindDrvReq) url += in.DrvReqURI;
  url = ReplaceAll(url, L"[APIVERS]", L"1");
  url = ReplaceAll(url, L"[PVERS]", in.LVers);
  url = ReplaceAll(url, L"[HASH]", in.InstallID);
  url = ReplaceAll(url, L"[IFLANG]", WebLangCode(in.IDLang));
  if (silent) url += L"&silent=1";
  if (in.DebugMode) url += L"&debug=1";
  if (in.BetaDb) url += L"&betadb=1";
  return url;
}

std::wstring HelpPageURL(const TApiUrlInputs& in) {
  return in.ProjURL + LangQuery(in.IDLang) + L"&redir=/support/";
}

std::wstring WebSiteURL(const std::wstring& caption, int idLang) {
  return caption + LangQuery(idLang) + L"&redir=/";
}

std::wstring InternetProblemURL(const TApiUrlInputs& in, int errorCode, bool firstRun,
                                const std::string& errorTextBase64) {
  std::string em = URLEncode(errorTextBase64);
  return in.ProjURL + LangQuery(in.IDLang) + L"&redir=/support/internet_issue/?pv=" + in.LVers +
         L"&sc=1&ecode=" + std::to_wstring(errorCode) + L"&fr=" + (firstRun ? L"1" : L"0") +
         L"&em=" + std::wstring(em.begin(), em.end());
}

}  // namespace zel
