/*
 * Holds the fixed table of the eighteen languages and derives from it a language's code, the
 * language to start in, and the message identifiers. Languages is built once on first call and
 * indexed by number minus one, so its rows must stay in number order 1..18. LangIdFromOSLang maps
 * a Windows abbreviation to a code and then to a number through that same table. FirstLanguage
 * prefers a stored choice and falls back to it, then to language 1.
 */
#include "ui/lang/formats/LangTables.h"

#include <cwctype>

#include "ui/lang/formats/LangData.h"

namespace zel::lang {

// The rows are built once, on the first call, and LanguageCode indexes them by id - 1, so their
// order must follow the numbers.
const std::vector<TLanguageInfo>& Languages() {
  // Finnish and Norwegian carry the names their speakers give their languages.
  static const std::vector<TLanguageInfo> languages = {
      {1, L"en", L"English (US)"},
      {2, L"en", L"English (UK)"},
      {3, L"de", L"Deutsch"},
      {4, L"es", L"Espa\u00F1ol"},
      {5, L"fr", L"Fran\u00E7ais"},
      {6, L"it", L"Italiano"},
      {7, L"pl", L"Polski"},
      {8, L"pt", L"Portugu\u00EAs"},
      {9, L"cs", L"\u010Ce\u0161tina"},
      {10, L"nl", L"Nederlands"},
      {11, L"se", L"Svenska"},
      {12, L"fi", L"Suomi"},
      {13, L"no", L"Norsk"},
      {14, L"tr", L"T\u00FCrk\u00E7e"},
      {15, L"ko", L"\uD55C\uAD6D\uC5B4"},
      {16, L"cn", L"\u7B80\u4F53\u4E2D\u6587"},
      {17, L"ja", L"\u65E5\u672C\u8A9E"},
      {18, L"ru", L"\u0420\u0443\u0441\u0441\u043A\u0438\u0439"},
  };
  return languages;
}

std::wstring LanguageCode(int id) {
  // Out of range, including 0 and 19, gives an empty code.
  return id >= 1 && id <= kLanguageCount ? Languages()[id - 1].Code : std::wstring();
}

int LangIdFromOSLang(const std::wstring& abbreviation) {
  // Windows' abbreviations of languages without a translation of their own point at the one
  // their speakers are most likely to read.
  static const struct {
    const wchar_t* Abbreviation;
    const wchar_t* Code;
  } table[] = {
      {L"csy", L"cs"},
      {L"dan", L"en"}, {L"ell", L"en"}, {L"ena", L"en"}, {L"enc", L"en"}, {L"eng", L"en"},
      {L"eni", L"en"}, {L"enu", L"en"}, {L"enz", L"en"}, {L"sky", L"en"},
      {L"deu", L"de"}, {L"des", L"de"}, {L"dea", L"de"}, {L"isl", L"de"},
      {L"esm", L"es"}, {L"esn", L"es"}, {L"esp", L"es"},
      {L"fin", L"fi"}, {L"hun", L"fi"},
      {L"fra", L"fr"}, {L"frb", L"fr"}, {L"frc", L"fr"}, {L"frs", L"fr"},
      {L"ita", L"it"}, {L"its", L"it"},
      {L"nlb", L"nl"}, {L"nld", L"nl"},
      {L"non", L"no"}, {L"nor", L"no"},
      {L"plk", L"pl"},
      {L"ptb", L"pt"}, {L"ptg", L"pt"},
      {L"rus", L"ru"}, {L"ukr", L"ru"},
      {L"svc", L"se"},
      {L"trk", L"tr"},
      {L"jpn", L"ja"},
      {L"kor", L"ko"},
      {L"chi", L"cn"}, {L"cht", L"cn"}, {L"zho", L"cn"},
  };
  std::wstring lower;
  // Lowering each character lets "DEU" and "deu" match the same row.
  for (wchar_t c : abbreviation) lower += static_cast<wchar_t>(std::towlower(c));
  // Rows are searched in order and the first matching abbreviation wins; its code is then looked
  // up among the languages, and the first language with that code is returned. Since languages 1
  // and 2 both have "en", any English abbreviation ("eng", "ena", "enz") yields 1, never 2; "ukr"
  // yields 18.
  for (const auto& row : table) {
    if (lower != row.Abbreviation) continue;
    for (const auto& info : Languages())
      if (info.Code == row.Code) return info.Id;
  }
  // An unlisted or empty abbreviation gives 0, which FirstLanguage treats as "no choice".
  return 0;
}

int FirstLanguage(int storedId, const std::wstring& osLang) {
  // A stored 0 or 19 falls through: with osLang "FRA" the result is 5, and with an unlisted
  // abbreviation it is 1.
  if (storedId >= 1 && storedId <= kLanguageCount) return storedId;
  int fromWindows = LangIdFromOSLang(osLang);
  return fromWindows ? fromWindows : 1;
}

const std::vector<std::wstring>& MessageIds() {
  // The identifiers are item names as they appear under [Messages] in the text form, such as
  // strrsError; the list is built once and returned by reference.
  static const std::vector<std::wstring> ids = {
      L"strrsSearchingDriver", L"strrsInitScan", L"strrsNeedInternet", L"strrsInformation",
      L"strrsWarning", L"strrsError", L"strrsBackupComplete", L"strrsDriverName",
      L"strrsBackupDrivers", L"strrsCannotCreateDir", L"strrsDownFileComplete3",
      L"strrsFileName", L"strrsRequesting", L"strrsInstallation", L"strrsDownAllFileComplete2",
      L"strrsDownAllFileComplete1", L"strrsDownFileComplete2", L"strrsDownFileComplete1",
      L"strrsSelAnotherDir", L"strrsDownloading", L"strrsInstalling", L"strrsUnpacking",
      L"strrsCreateRestorePoint", L"strrsStepOf", L"strrsPreparing", L"strrsTotFilesSize",
      L"strrsFile", L"strrsFrom", L"strrsKilobytes", L"strrsMegabytes", L"strrsKilobytesSec",
      L"strrsMegabytesSec", L"strrsHigh", L"strrsMedium", L"strrsLow",
      L"strrsCheckingForANewVersion", L"strrsSubmitRequestSuccess", L"strrsFillAllFields",
      L"strrsPleaseSelectDriver", L"strrsOutOfDateDriversFound", L"strrsInstallUpdateDriver", L"strrsHideUpdate",
      L"strrsUpdateToVersion", L"strrsInstalledVersion", L"strrsCategory", L"strrsUnknown",
      L"strrsSystemNotScanned", L"strrsErrorCode", L"strrsUnknownError", L"strrsErrorLevel",
      L"strrsNeedAdminPriv", L"strrsNeedRebootDialog", L"strrsNoFreeSpace",
      L"strrsDrvInstallComplete", L"strrsAreSureCancellInstall", L"strrsInstCancelPartial",
      L"strrsInstSomeFailed", L"strrsInstCancelFull", L"strrsUnknownErrorEx", L"strrsNoSavedResults",
      L"strrsNotVerifiedNotForDevice", L"strrsNotVerifiedDiffersFromOffer", L"strrsNotVerifiedNotNewer",
      L"strrsNotVerifiedNotSigned", L"strrsNotVerifiedBadSignature", L"strrsNotVerifiedFileChanged",
      L"strrsInstallUnsigned",
      L"strrsInstCancelling", L"strrsBackupStopping", L"strrsBackupStopped", L"strrsBackupFailed",
      L"strrsElevatedOtherAccount", L"strrsOfferGone", L"strrsOpenYourself",
  };
  return ids;
}

}  // namespace zel::lang
