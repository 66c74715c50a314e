#pragma once
// The language store: every window's texts and the program's messages in eighteen languages,
// the active language, and the hooks that let each window re-read its texts on a change.
// Texts missing in the active language come from language 1 (English, US).
// Reads are safe from any thread; changing the language and the hooks belong to the main thread.
#include <functional>
#include <string>
#include <vector>

#include "ui/lang/formats/LangTables.h"

namespace zel {
struct TPreferences;
struct TSysVars;
}  // namespace zel

namespace zel::lang {

// A message text ("strrs..." identifier) in the active language; empty when no language has it.
std::wstring Msg(const std::wstring& id);
// A window's text, e.g. (L"TWaitForm", L"Label1.Caption"); empty when no language has it.
std::wstring Text(const std::wstring& window, const std::wstring& item);
// A window's number (a position that each language may move); fallback when absent or not a
// whole number.
int Number(const std::wstring& window, const std::wstring& item, int fallback);

// 1..18; 1 before anything was chosen.
int ActiveLanguage();
// The active language's code for web links ("de", "ja", ...).
std::wstring ActiveLanguageCode();
// Makes the language active, decoding its texts (only language 1 and the active one are kept
// decoded), and runs the change hooks. False (and nothing changes) for a number outside 1..18
// or when the data cannot be read again.
bool SetActiveLanguage(int id);

// Hooks run on every change, in the order they were added. A hook may add or remove hooks; one
// removed while the others run is not called afterwards.
int AddChangeHook(std::function<void()> hook);
void RemoveChangeHook(int handle);

// Replaces every text with the data in its text form (see formats/LangData.h), kept undecoded for
// later changes of language. Faulty lines of the languages decoded are skipped and written to
// the debug log. The active language stays; no hook runs.
void LoadLangText(const std::string& utf8);

// Start-up: deciphers the program's LANGUAGES resource (module null: the program itself) into
// the store (deciphered again when another language is chosen), settles the first language (a stored choice 1..18 wins, then Windows' language,
// then English US), stores it in settings.IDLang and makes it active (the hooks run). Raises
// EProtectedResourceError when the resource is missing or cannot be deciphered.
void LoadSiLangData(TPreferences& preferences, const TSysVars& vars, void* module = nullptr);

// For translators: loads appDir + "forms.sib", or when that is missing appDir + "forms.sil",
// over the texts of the store (the file's texts replace those it names; the rest stay), then
// re-applies the active language. Returns an empty text when a file was loaded, else the
// message for the user: "Language file not found" and both paths.
std::wstring LoadOverrideFiles(const std::wstring& appDir);
// The same, showing that message in a plain message box over the owner.
void ReloadTranslations(const std::wstring& appDir, void* ownerWindow);

}  // namespace zel::lang
