// English texts and the eighteen languages, enough to drive the windows in tests; texts of the
// other languages are the English ones marked with the language code.
#include <map>

#include "ui/lang/Lang.h"

namespace zel::lang {
namespace {

// Language 1, English (US), is active at start.
int GActive = 1;
// Change hooks keyed by the handle AddChangeHook returned.
std::map<int, std::function<void()>> GHooks;
int GNextHook = 1;

const std::map<std::wstring, std::wstring>& English() {
  static const std::map<std::wstring, std::wstring> texts = {
      {L"strrsError", L"Error"},
      {L"strrsInformation", L"Information"},
      {L"strrsWarning", L"Warning"},
      {L"TInfoForm.BtnOK.Caption", L"OK"},
      {L"TInfoForm.BtnCancel.Caption", L"Cancel"},
      {L"TInfoForm.BtnRetry.Caption", L"Retry"},
      {L"TAboutForm.Caption", L"About Zelmarine"},
      {L"TAboutForm.LabelDescription.Caption", L"Zelmarine keeps the drivers of this PC up to date."},
      {L"TAboutForm.LabelVersion.Caption", L"Version:"},
      {L"TAboutForm.LabelNotice.Caption", L"Protected by copyright law."},
      {L"TAboutForm.LabelPublisher.Caption", L"Published by Brackenfold Software"},
  };
  return texts;
}

// An unknown key gives an empty string. Ids 1 and 2 (both English) give the text as is; any other
// gets its code from Languages at index id - 1, e.g. 18 gives "[ru] Error".
std::wstring Lookup(const std::wstring& key) {
  auto it = English().find(key);
  if (it == English().end()) return {};
  if (GActive <= 2) return it->second;
  return L"[" + Languages()[static_cast<size_t>(GActive - 1)].Code + L"] " + it->second;
}

}  // namespace

std::wstring Msg(const std::wstring& id) { return Lookup(id); }
// Window and item are joined with a dot to match keys such as "TAboutForm.Caption".
std::wstring Text(const std::wstring& window, const std::wstring& item) { return Lookup(window + L"." + item); }
int ActiveLanguage() { return GActive; }

bool SetActiveLanguage(int id) {
  // Ids outside 1..18 leave the active language unchanged and call no hook.
  if (id < 1 || id > 18) return false;
  GActive = id;
  // The hooks run from a copy, so a hook that adds or removes hooks cannot upset the loop.
  auto hooks = GHooks;
  for (auto& h : hooks) h.second();
  return true;
}

int AddChangeHook(std::function<void()> hook) {
  GHooks[GNextHook] = std::move(hook);
  // Handles count up from 1 and are never reused, so removing one handle cannot drop a later hook.
  return GNextHook++;
}

void RemoveChangeHook(int handle) { GHooks.erase(handle); }

const std::vector<TLanguageInfo>& Languages() {
  static const std::vector<TLanguageInfo> languages = {
      {1, L"en", L"English (US)"}, {2, L"en", L"English (UK)"}, {3, L"de", L"Deutsch"},
      {4, L"es", L"Espa\u00F1ol"}, {5, L"fr", L"Fran\u00E7ais"}, {6, L"it", L"Italiano"},
      {7, L"pl", L"Polski"}, {8, L"pt", L"Portugu\u00EAs"}, {9, L"cs", L"\u010Ce\u0161tina"},
      {10, L"nl", L"Nederlands"}, {11, L"se", L"Svenska"}, {12, L"fi", L"Suomi"},
      {13, L"no", L"Norsk"}, {14, L"tr", L"T\u00FCrk\u00E7e"}, {15, L"ko", L"\uD55C\uAD6D\uC5B4"},
      {16, L"cn", L"\u7B80\u4F53\u4E2D\u6587"}, {17, L"ja", L"\u65E5\u672C\u8A9E"},
      {18, L"ru", L"\u0420\u0443\u0441\u0441\u043A\u0438\u0439"}};
  return languages;
}

}  // namespace zel::lang
