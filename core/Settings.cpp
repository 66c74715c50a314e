#include "core/Settings.h"

#include <windows.h>

#include "core/SettingsText.h"
#include "core/win/File.h"
#include "core/win/Registry.h"

namespace zel {
namespace {

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kRunValue[] = L"ZEL";
// Entries of earlier versions and other install folders are found by this file name.
const wchar_t kOwnFileName[] = L"Zelmarine.exe";

bool SameName(const std::wstring& a, const std::wstring& b) {
  return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) ==
         CSTR_EQUAL;
}

// Deletes a Run value named after the program, unless that name is empty (the key's default
// value) or the entry of this version itself.
void DeleteNamedRunValue(TRegKey& run, const std::wstring& appName) {
  if (!appName.empty() && !SameName(appName, kRunValue)) run.DeleteValue(appName);
}

void RefreshRunEntry(bool autoRun, const TSysVars& vars) {
  TRegKey run;
  if (!run.Create(HKEY_CURRENT_USER, kRunKey)) return;
  const std::wstring expected = RunEntryCommand(vars.AppExe);
  for (const std::wstring& name : run.ValueNames()) {
    auto data = run.ReadString(name);
    if (!data || data->find(kOwnFileName) == std::wstring::npos) continue;
    if (SameName(name, kRunValue) && *data == expected) continue;
    run.DeleteValue(name);
  }
  if (!autoRun) {
    run.DeleteValue(kRunValue);
    DeleteNamedRunValue(run, vars.AppName);
  } else if (run.ValueExists(kRunValue)) {
    DeleteNamedRunValue(run, vars.AppName);
  } else {
    run.WriteString(kRunValue, expected);
  }
}

// The partner file holds two short values.
constexpr uint64_t kMaxPartnerFileBytes = 64u << 10;

}  // namespace

void ReadSettings(TSettings& settings) {
  settings = TSettings();
  LoadConstants(settings);
  settings.PhSuppNumber = settings.DefaultPhSuppNumber;
  ReadStoredSettings(settings);
}

void ReadStoredSettings(TSettings& s) {
  const TSettingsStore store = TSettingsStore::Of(s);
  store.Read(static_cast<TPreferences&>(s));
  store.Read(static_cast<TCounters&>(s));
}

void WriteSettings(const TSettings& s, const TSysVars& vars) {
  const TSettingsStore store = TSettingsStore::Of(s);
  if (!store.Write(s, s)) return;
  RefreshRunEntry(s.AutoRun, vars);
}

void ReadPartnerFile(TCounters& c, const TSettingsStore& store, const TSysVars& vars) {
  std::string bytes;
  if (ReadWholeFile(vars.AppDir + L"\\aff.txt", kMaxPartnerFileBytes, bytes) != TReadWhole::Ok)
    return;
  TPartnerText text = SplitPartnerText(DecodeBomText(bytes));
  if (!c.Partner.empty() || (text.Partner == c.Partner && text.Subtrack == c.Subtrack)) return;
  c.Partner = text.Partner;
  c.Subtrack = text.Subtrack;
  store.WritePartner(c);
}

}  // namespace zel
