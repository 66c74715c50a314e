#include "core/SettingsStore.h"

#include <windows.h>

#include <wincrypt.h>

#include <algorithm>
#include <array>

#include "core/DebugLog.h"
#include "core/SettingsText.h"
#include "core/win/Crypt.h"
#include "core/win/Memory.h"
#include "core/win/Registry.h"

namespace zel {
namespace {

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

}  // namespace

void TSettingsStore::Read(TPreferences& p) const {
  TRegKey key;
  if (!OpenSettings(key, FKey)) return;
  ReadBool(key, L"AutoRun", p.AutoRun);
  ReadBool(key, L"CloseToTray", p.CloseToTray);
  ReadBool(key, L"UseProxy", p.UseProxy);
  ReadStr(key, L"ProxyHost", p.ProxyHost);
  ReadStr(key, L"ProxyPort", p.ProxyPort);
  ReadStr(key, L"ProxyLogin", p.ProxyLogin);
  ReadSecret(key, L"ProxyPassw", p.ProxyPassw);
  ReadInt(key, L"IDLang", p.IDLang);
}

void TSettingsStore::Read(TCounters& c) const {
  TRegKey key;
  if (OpenSettings(key, FKey)) {
    ReadBool(key, L"IsSysUpdated", c.IsSysUpdated);
    ReadStr(key, L"Partner", c.Partner);
    ReadStr(key, L"Subtrack", c.Subtrack);
    if (auto phone = key.ReadString(L"PhSuppNum"); phone && !phone->empty())
      c.PhSuppNumber = *phone;
    ReadDate(key, L"LastScanSendDatei", c.LastScanSendDatei);
    ReadDate(key, L"LastScanDatei", c.LastScanDatei);
    ReadInt(key, L"udDrivers", c.udDrivers);
    ReadInt(key, L"odDrivers", c.odDrivers);
    ReadInt(key, L"tDrivers", c.tDrivers);
    ReadStr(key, L"InstallID", c.InstallID);
  }
  if (c.InstallID.empty()) c.InstallID = MakeInstallID();
}

bool TSettingsStore::Write(const TPreferences& p, const TCounters& c) const {
  TRegKey key;
  if (!OpenSettings(key, FKey)) return false;
  key.WriteDword(L"CloseToTray", p.CloseToTray ? 1 : 0);
  key.WriteDword(L"AutoRun", p.AutoRun ? 1 : 0);
  WriteDate(key, L"LastScanDatei", c.LastScanDatei);
  WriteDate(key, L"LastScanSendDatei", c.LastScanSendDatei);
  key.WriteDword(L"IsSysUpdated", c.IsSysUpdated ? 1 : 0);
  key.WriteDword(L"udDrivers", static_cast<DWORD>(c.udDrivers));
  key.WriteDword(L"odDrivers", static_cast<DWORD>(c.odDrivers));
  key.WriteDword(L"tDrivers", static_cast<DWORD>(c.tDrivers));
  key.WriteDword(L"IDLang", static_cast<DWORD>(p.IDLang));
  key.WriteString(L"PhSuppNum", c.PhSuppNumber);
  key.WriteString(L"InstallID", c.InstallID);
  key.WriteDword(L"UseProxy", p.UseProxy ? 1 : 0);
  key.WriteString(L"ProxyHost", p.ProxyHost);
  key.WriteString(L"ProxyPort", p.ProxyPort);
  key.WriteString(L"ProxyLogin", p.ProxyLogin);
  WriteSecret(key, L"ProxyPassw", p.ProxyPassw);
  return true;
}

void TSettingsStore::WritePartner(const TCounters& c) const {
  TRegKey key;
  if (!OpenSettings(key, FKey)) return;
  key.WriteString(L"Partner", c.Partner);
  // Registry names ignore letter case: this is the value read back as "Subtrack".
  key.WriteString(L"subtrack", c.Subtrack);
}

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

}  // namespace zel
