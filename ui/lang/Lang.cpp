#include "ui/lang/Lang.h"

#include <windows.h>

#include <map>
#include <memory>
#include <stdexcept>

#include "core/DebugLog.h"
#include "core/Resources.h"
#include "core/Preferences.h"
#include "core/SysVars.h"
#include "core/win/File.h"
#include "ui/lang/formats/LangData.h"

namespace zel::lang {

namespace {

// Workers read texts while the main thread may switch the language: one lock over the store.
class TStoreLock {
 public:
  TStoreLock() { EnterCriticalSection(Section()); }
  ~TStoreLock() { LeaveCriticalSection(Section()); }
  TStoreLock(const TStoreLock&) = delete;
  TStoreLock& operator=(const TStoreLock&) = delete;

 private:
  static CRITICAL_SECTION* Section() {
    static CRITICAL_SECTION* section = [] {
      static CRITICAL_SECTION s;
      InitializeCriticalSection(&s);
      return &s;
    }();
    return section;
  }
};

struct TStore {
  // Only language 1 (the fallback) and the active language are decoded, with Overrides laid
  // over them: the others are read again from Source when the user picks one.
  TLangTable Table;
  int Active = 1;
  std::function<std::string()> Source;         // the whole data in its text form
  TLangTable Overrides;                         // translators' files, laid over every decoding
  std::map<int, std::function<void()>> Hooks;  // handles grow, so the map keeps their order
  int NextHook = 1;
};

TStore& Store() {
  static TStore store;
  return store;
}

std::wstring FindWithFallback(const TStore& s, const std::wstring& section,
                              const std::wstring& item) {
  if (const std::wstring* t = s.Table.Find(s.Active, section, item)) return *t;
  if (const std::wstring* t = s.Table.Find(1, section, item)) return *t;
  return std::wstring();
}

void LogIssues(const std::wstring& source, const std::vector<TLangIssue>& issues) {
  for (const auto& issue : issues)
    DebugLog(L"  TLangStore " + source + L" line " + std::to_wstring(issue.Line) + L": " +
             DecodeUtf8(issue.Text));
}

// Languages 1 and `active` from the store's source, with the translators' texts over them.
// Called without the lock: reading the source may take a while.
TLangTable DecodeLanguages(const std::function<std::string()>& source, const TLangTable& overrides, int active) {
  TLangParse parsed = ParseLangData(source ? source() : std::string(), LangBit(1) | LangBit(active));
  LogIssues(L"LANGUAGES", parsed.Issues);
  parsed.Table.Merge(overrides);
  return std::move(parsed.Table);
}

void RunHooks() {
  std::vector<int> handles;
  {
    TStoreLock lock;
    for (const auto& [handle, hook] : Store().Hooks) handles.push_back(handle);
  }
  for (int handle : handles) {
    std::function<void()> hook;
    {
      TStoreLock lock;
      auto it = Store().Hooks.find(handle);
      if (it == Store().Hooks.end()) continue;
      hook = it->second;
    }
    hook();
  }
}

bool IsFile(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Eighteen languages of a few thousand texts each are well under a megabyte.
constexpr uint64_t kMaxLanguageFileBytes = 64u << 20;

}  // namespace

std::wstring Msg(const std::wstring& id) {
  TStoreLock lock;
  return FindWithFallback(Store(), kMessageSection, id);
}

std::wstring Text(const std::wstring& window, const std::wstring& item) {
  TStoreLock lock;
  return FindWithFallback(Store(), window, item);
}

int Number(const std::wstring& window, const std::wstring& item, int fallback) {
  std::wstring text = Text(window, item);
  if (text.empty() || text.size() > 9) return fallback;
  size_t start = text[0] == L'-' ? 1 : 0;
  if (start == text.size()) return fallback;
  int value = 0;
  for (size_t i = start; i < text.size(); ++i) {
    if (text[i] < L'0' || text[i] > L'9') return fallback;
    value = value * 10 + (text[i] - L'0');
  }
  return start ? -value : value;
}

int ActiveLanguage() {
  TStoreLock lock;
  return Store().Active;
}

std::wstring ActiveLanguageCode() { return LanguageCode(ActiveLanguage()); }

bool SetActiveLanguage(int id) {
  if (id < 1 || id > kLanguageCount) return false;
  std::function<std::string()> source;
  TLangTable overrides;
  {
    TStoreLock lock;
    // The active language is decoded already, a translator's texts laid over it: only the
    // hooks run.
    if (id != Store().Active) {
      source = Store().Source;
      overrides = Store().Overrides;
    }
  }
  if (source) {
    TLangTable table;
    try {
      table = DecodeLanguages(source, overrides, id);
    } catch (const std::exception& e) {
      DebugLog(L"  TLangStore language " + std::to_wstring(id) + L" not read: " + DecodeUtf8(e.what()));
      return false;
    }
    TStoreLock lock;
    Store().Table = std::move(table);
  }
  {
    TStoreLock lock;
    Store().Active = id;
  }
  RunHooks();
  return true;
}

int AddChangeHook(std::function<void()> hook) {
  TStoreLock lock;
  int handle = Store().NextHook++;
  Store().Hooks[handle] = std::move(hook);
  return handle;
}

void RemoveChangeHook(int handle) {
  TStoreLock lock;
  Store().Hooks.erase(handle);
}

namespace {

// Replaces the store's source; the active language stays and is decoded from the new source.
void SetSource(std::function<std::string()> source) {
  int active = ActiveLanguage();
  TLangTable table = DecodeLanguages(source, TLangTable(), active);
  TStoreLock lock;
  Store().Source = std::move(source);
  Store().Overrides = TLangTable();
  Store().Table = std::move(table);
}

}  // namespace

void LoadLangText(const std::string& utf8) {
  auto text = std::make_shared<const std::string>(utf8);
  SetSource([text] { return *text; });
}

void LoadSiLangData(TPreferences& preferences, const TSysVars& vars, void* module) {
  auto* m = static_cast<HMODULE>(module);
  // Deciphered once here (a missing or broken resource stops the start) and again only when
  // the user picks another language; the enciphered bytes stay in the mapped program file.
  std::string first = LoadProtectedResource(m, L"LANGUAGES");
  preferences.IDLang = FirstLanguage(preferences.IDLang, vars.OSLang);
  TLangTable table = DecodeLanguages([&first] { return first; }, TLangTable(), preferences.IDLang);
  {
    TStoreLock lock;
    Store().Source = [m] { return LoadProtectedResource(m, L"LANGUAGES"); };
    Store().Overrides = TLangTable();
    Store().Table = std::move(table);
    Store().Active = preferences.IDLang;
  }
  RunHooks();
}

std::wstring LoadOverrideFiles(const std::wstring& appDir) {
  std::wstring dir = appDir;
  if (!dir.empty() && dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
  const std::wstring binary = dir + L"forms.sib";
  const std::wstring text = dir + L"forms.sil";
  // Both names hold the text form: translators edit one, the other is what a build writes.
  const std::wstring path = IsFile(binary) ? binary : IsFile(text) ? text : std::wstring();
  if (path.empty()) return L"Language file not found\r\n" + binary + L"\r\n" + text;
  std::string bytes;
  if (ReadWholeFile(path, kMaxLanguageFileBytes, bytes) != TReadWhole::Ok) return L"Language file could not be read\r\n" + path;
  TLangParse parsed = ParseLangData(bytes);
  LogIssues(path, parsed.Issues);
  {
    TStoreLock lock;
    Store().Overrides.Merge(parsed.Table);
    Store().Table.Merge(parsed.Table);
  }
  DebugLog(L"  TLangStore translations loaded from " + path);
  SetActiveLanguage(ActiveLanguage());
  return std::wstring();
}

void ReloadTranslations(const std::wstring& appDir, void* ownerWindow) {
  std::wstring message = LoadOverrideFiles(appDir);
  if (!message.empty())
    MessageBoxW(static_cast<HWND>(ownerWindow), message.c_str(), L"", MB_OK);
}

}  // namespace zel::lang
