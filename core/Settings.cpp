#include "core/Settings.h"

#include <windows.h>

#include <wincrypt.h>

#include <array>
#include <vector>

#include "core/Constants.h"
#include "core/DebugLog.h"
#include "core/SettingsText.h"
#include "core/win/Crypt.h"
#include "core/win/File.h"
#include "core/win/Memory.h"
#include "core/win/Registry.h"

namespace zel {
namespace {

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kRunValue[] = L"ZEL";
// Entries of earlier versions and other install folders are found by this file name.
const wchar_t kOwnFileName[] = L"Zelmarine.exe";

bool OpenSettings(TRegKey& key, const std::wstring& path) {
  return !path.empty() && key.Create(HKEY_CURRENT_USER, path);
}

void ReadBool(const TRegKey& key, const wchar_t* name, bool& field) {
  if (auto v = key.ReadDword(name)) field = *v == 1;
}

void ReadInt(const TRegKey& key, const wchar_t* name, int& field) {
  if (auto v = key.ReadDword(name)) field = static_cast<int>(*v);
}

void ReadStr(const TRegKey& key, const wchar_t* name, std::wstring& field) {
  if (auto v = key.ReadString(name)) field = *v;
}

void ReadDate(const TRegKey& key, const wchar_t* name, TDateTime& field) {
  auto v = key.ReadBinary(name);
  if (!v || v->size() != 8) return;
  std::array<uint8_t, 8> bytes;
  std::copy(v->begin(), v->end(), bytes.begin());
  field = DateTimeFromBytes(bytes);
}

void WriteDate(TRegKey& key, const wchar_t* name, TDateTime value) {
  auto bytes = DateTimeToBytes(value);
  key.WriteBinary(name, bytes.data(), bytes.size());
}

// The proxy password is kept with the user's data protection; a plain REG_SZ of an earlier
// version is still accepted.
void ReadSecret(const TRegKey& key, const wchar_t* name, std::wstring& field) {
  if (auto plain = key.ReadString(name)) {
    field = *plain;
    return;
  }
  auto blob = key.ReadBinary(name);
  if (!blob) return;
  if (blob->empty()) {
    field.clear();
    return;
  }
  DATA_BLOB in{static_cast<DWORD>(blob->size()), blob->data()};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return;
  TLocalMem<BYTE> clear(out.pbData);
  field.assign(reinterpret_cast<const wchar_t*>(out.pbData), out.cbData / sizeof(wchar_t));
  SecureZeroMemory(out.pbData, out.cbData);
}

void WriteSecret(TRegKey& key, const wchar_t* name, const std::wstring& value) {
  if (value.empty()) {
    key.WriteBinary(name, nullptr, 0);
    return;
  }
  std::wstring copy = value;
  DATA_BLOB in{static_cast<DWORD>(copy.size() * sizeof(wchar_t)),
               reinterpret_cast<BYTE*>(&copy[0])};
  DATA_BLOB out{};
  BOOL ok = CryptProtectData(&in, L"", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
  SecureZeroMemory(&copy[0], copy.size() * sizeof(wchar_t));
  // Never fall back to the clear text: an unprotected password would outlive the run.
  if (!ok) {
    DebugLog(L"Proxy password not stored: data protection failed");
    key.DeleteValue(name);
    return;
  }
  TLocalMem<BYTE> sealed(out.pbData);
  key.WriteBinary(name, out.pbData, out.cbData);
}

std::wstring MakeInstallID() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t date[128] = L"";
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, 128);
  TCryptProv prov = TCryptProv::VerifyContext();
  DWORD random = 0;
  if (!CryptGenRandom(prov.Get(), sizeof(random), reinterpret_cast<BYTE*>(&random)))
    random = GetTickCount() ^ GetCurrentProcessId();
  std::wstring text = date + std::to_wstring(random % 2147483647u);
  // Every UTF-16LE byte of the text: hashing only the first half left the random number out, so
  // all installations of one day shared an identifier. Stored identifiers are never remade.
  TCryptHash hash(prov, CALG_MD5);
  hash.HashData(text.data(), text.size() * sizeof(wchar_t));
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring id;
  for (BYTE b : hash.Value()) {
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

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

int TSettingsStore::ReadFlag(const std::wstring& name) const {
  TRegKey key;
  if (!OpenSettings(key, FKey)) return -1;
  auto v = key.ReadDword(L"flag_" + name);
  return v ? static_cast<int>(*v) : -1;
}

void TSettingsStore::WriteFlag(const std::wstring& name, int value) const {
  TRegKey key;
  if (OpenSettings(key, FKey)) key.WriteDword(L"flag_" + name, static_cast<DWORD>(value));
}

std::wstring TSettingsStore::ReadFlagStr(const std::wstring& name) const {
  TRegKey key;
  if (!OpenSettings(key, FKey)) return L"";
  return key.ReadString(L"flag_" + name).value_or(L"");
}

void TSettingsStore::WriteFlagStr(const std::wstring& name, const std::wstring& value) const {
  TRegKey key;
  if (OpenSettings(key, FKey)) key.WriteString(L"flag_" + name, value);
}

bool TSettingsStore::DeleteFlag(const std::wstring& name) const {
  TRegKey key;
  return OpenSettings(key, FKey) && key.DeleteValue(L"flag_" + name);
}

std::vector<std::wstring> TSettingsStore::FlagNames(const std::wstring& prefix) const {
  std::vector<std::wstring> names;
  TRegKey key;
  if (!OpenSettings(key, FKey)) return names;
  const std::wstring start = L"flag_" + prefix;
  for (const std::wstring& name : key.ValueNames()) {
    if (name.size() < start.size()) continue;
    if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, name.c_str(),
                       static_cast<int>(start.size()), start.c_str(),
                       static_cast<int>(start.size())) == CSTR_EQUAL)
      names.push_back(name.substr(5));
  }
  return names;
}

void ReadSettings(TSettings& settings) {
  settings = TSettings();
  LoadConstants(settings);
  ReadStoredSettings(settings);
}

void ReadStoredSettings(TSettings& s) {
  TRegKey key;
  if (OpenSettings(key, s.AppSettingsKey)) {
    ReadBool(key, L"AutoRun", s.AutoRun);
    ReadBool(key, L"CloseToTray", s.CloseToTray);
    ReadBool(key, L"UseProxy", s.UseProxy);
    ReadBool(key, L"IsSysUpdated", s.IsSysUpdated);
    ReadStr(key, L"ProxyHost", s.ProxyHost);
    ReadStr(key, L"ProxyPort", s.ProxyPort);
    ReadStr(key, L"ProxyLogin", s.ProxyLogin);
    ReadSecret(key, L"ProxyPassw", s.ProxyPassw);
    ReadStr(key, L"Partner", s.Partner);
    ReadStr(key, L"Subtrack", s.Subtrack);
    if (auto phone = key.ReadString(L"PhSuppNum"); phone && !phone->empty())
      s.PhSuppNumber = *phone;
    ReadDate(key, L"LastScanSendDatei", s.LastScanSendDatei);
    ReadDate(key, L"LastScanDatei", s.LastScanDatei);
    ReadInt(key, L"udDrivers", s.udDrivers);
    ReadInt(key, L"odDrivers", s.odDrivers);
    ReadInt(key, L"tDrivers", s.tDrivers);
    ReadInt(key, L"IDLang", s.IDLang);
    ReadStr(key, L"InstallID", s.InstallID);
  }
  if (s.InstallID.empty()) s.InstallID = MakeInstallID();
}

void WriteSettings(const TSettings& s, const TSysVars& vars) {
  TRegKey key;
  if (!OpenSettings(key, s.AppSettingsKey)) return;
  key.WriteDword(L"CloseToTray", s.CloseToTray ? 1 : 0);
  key.WriteDword(L"AutoRun", s.AutoRun ? 1 : 0);
  WriteDate(key, L"LastScanDatei", s.LastScanDatei);
  WriteDate(key, L"LastScanSendDatei", s.LastScanSendDatei);
  key.WriteDword(L"IsSysUpdated", s.IsSysUpdated ? 1 : 0);
  key.WriteDword(L"udDrivers", static_cast<DWORD>(s.udDrivers));
  key.WriteDword(L"odDrivers", static_cast<DWORD>(s.odDrivers));
  key.WriteDword(L"tDrivers", static_cast<DWORD>(s.tDrivers));
  key.WriteDword(L"IDLang", static_cast<DWORD>(s.IDLang));
  key.WriteString(L"PhSuppNum", s.PhSuppNumber);
  key.WriteString(L"InstallID", s.InstallID);
  key.WriteDword(L"UseProxy", s.UseProxy ? 1 : 0);
  key.WriteString(L"ProxyHost", s.ProxyHost);
  key.WriteString(L"ProxyPort", s.ProxyPort);
  key.WriteString(L"ProxyLogin", s.ProxyLogin);
  WriteSecret(key, L"ProxyPassw", s.ProxyPassw);
  key.Close();
  RefreshRunEntry(s.AutoRun, vars);
}

void ReadPartnerFile(TSettings& s, const TSysVars& vars) {
  std::string bytes;
  if (ReadWholeFile(vars.AppDir + L"\\aff.txt", kMaxPartnerFileBytes, bytes) != TReadWhole::Ok)
    return;
  TPartnerText text = SplitPartnerText(DecodeBomText(bytes));
  if (!s.Partner.empty() || (text.Partner == s.Partner && text.Subtrack == s.Subtrack)) return;
  s.Partner = text.Partner;
  s.Subtrack = text.Subtrack;
  TRegKey key;
  if (!OpenSettings(key, s.AppSettingsKey)) return;
  key.WriteString(L"Partner", s.Partner);
  key.WriteString(L"subtrack", s.Subtrack);
}

}  // namespace zel
