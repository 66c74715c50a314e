#include "service/RegList.h"

#include <windows.h>

#include <cmath>

#include "core/DebugLog.h"
#include "core/StreamCipher.h"
#include "core/text/Convert.h"
#include "core/win/Error.h"
#include "core/win/Handle.h"
#include "core/win/Registry.h"
#include "service/formats/RegListRows.h"

namespace zel {

const wchar_t kInstalledListName[] = L"idevuids";

namespace {

// The settings key of the current user, made when missing; a list that cannot be kept raises.
class TUserKey : public TRegKey {
 public:
  explicit TUserKey(const std::wstring& path) {
    if (!Create(HKEY_CURRENT_USER, path)) RaiseOSError(L"RegCreateKeyExW", LastError());
  }
};

std::vector<std::wstring> SplitLines(const std::wstring& text) {
  std::vector<std::wstring> rows;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of(L"\r\n", start);
    if (end == std::wstring::npos) {
      rows.push_back(text.substr(start));
      break;
    }
    rows.push_back(text.substr(start, end - start));
    start = end + (text[end] == L'\r' && end + 1 < text.size() && text[end + 1] == L'\n' ? 2 : 1);
  }
  return rows;
}

std::wstring JoinLines(const std::vector<std::wstring>& rows) {
  std::wstring text;
  for (const std::wstring& row : rows) text += row + L"\r\n";
  return text;
}

void Log(const std::wstring& line) { DebugLog(line); }

void SaveDebugCopy(const TRegListEnv& env, const wchar_t* name,
                   const std::vector<std::wstring>& rows) {
  if (IsDebugMode()) WriteDebugDump(env.TmpDir, name, WideToAnsi(JoinLines(rows)));
}

}  // namespace

TRegListEnv InstalledListEnv(const TConstants& constants, const TSysVars& vars) {
  // Without a CryptoAPI context: each costs a load of the provider's DLL under Wine, and the
  // list's environment is made for every scan.
  const std::wstring pass = CipherPassPhrase(WideToAnsi(vars.AppName));
  TRegListEnv env;
  env.SettingsKey = constants.AppSettingsKey;
  env.Cipher.Encipher = [pass](const std::string& plain) { return EncipherBytes(plain, pass); };
  env.Cipher.Decipher = [pass](const std::string& sealed) { return DecipherBytes(sealed, pass); };
  env.TmpDir = vars.PTmpDir;
  return env;
}

std::vector<std::wstring> ReadRegList(const TRegListEnv& env, const std::wstring& name) {
  TUserKey key(env.SettingsKey);
  // The list is read at its real length. The stored size is only compared with it: a size
  // that is huge, too small or not a number must not make every later scan fail; what cannot
  // be read in the list is dropped row by row like any other unreadable row.
  DWORD type = 0;
  DWORD got = 0;
  LONG rc = RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, nullptr, &got);
  if (rc == ERROR_FILE_NOT_FOUND) return {};
  if (rc != ERROR_SUCCESS) RaiseOSError(L"RegQueryValueExW", static_cast<DWORD>(rc));
  DWORD stored = 0;
  DWORD storedType = 0;
  DWORD len = sizeof(stored);
  if (RegQueryValueExW(key.Get(), (name + L"_sz").c_str(), nullptr, &storedType,
                       reinterpret_cast<BYTE*>(&stored), &len) != ERROR_SUCCESS ||
      storedType != REG_DWORD || len != sizeof(stored) || stored != got)
    DebugLog(L"  ReadRegList " + name + L": stored size does not match the list of " +
             std::to_wstring(got) + L" bytes; the list is read as it is");
  std::string buf(got, '\0');
  rc = RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type,
                        got ? reinterpret_cast<BYTE*>(&buf[0]) : nullptr, &got);
  if (rc == ERROR_FILE_NOT_FOUND) return {};
  if (rc != ERROR_SUCCESS) RaiseOSError(L"RegQueryValueExW", static_cast<DWORD>(rc));
  buf.resize(got);
  if (buf.empty()) return {};
  return SplitLines(AnsiToWide(env.Cipher.Decipher(buf)));
}

void WriteRegList(const TRegListEnv& env, const std::wstring& name,
                  const std::vector<std::wstring>& rows) {
  const std::string sealed = env.Cipher.Encipher(WideToAnsi(JoinLines(rows)));
  TUserKey key(env.SettingsKey);
  LONG rc = RegSetValueExW(key.Get(), name.c_str(), 0, REG_BINARY,
                           reinterpret_cast<const BYTE*>(sealed.data()),
                           static_cast<DWORD>(sealed.size()));
  if (rc != ERROR_SUCCESS) RaiseOSError(L"RegSetValueExW", static_cast<DWORD>(rc));
  DWORD size = static_cast<DWORD>(sealed.size());
  rc = RegSetValueExW(key.Get(), (name + L"_sz").c_str(), 0, REG_DWORD,
                      reinterpret_cast<const BYTE*>(&size), sizeof(size));
  if (rc != ERROR_SUCCESS) RaiseOSError(L"RegSetValueExW", static_cast<DWORD>(rc));
}

double LocalNowDayNumber() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  double fraction = (t.wHour * 3600000.0 + t.wMinute * 60000.0 + t.wSecond * 1000.0 +
                     t.wMilliseconds) / 86400000.0;
  return static_cast<double>(DayNumber(t.wYear, t.wMonth, t.wDay)) + fraction;
}

void RegList1_AddUniqItem(const TRegListEnv& env, const std::wstring& uid,
                          const std::wstring& drvDate, const std::wstring& rank, uint32_t code,
                          const std::wstring& text) {
  DebugLog(L"  RegList1_AddUniqItem 1 #" + drvDate + L"#");
  std::vector<std::wstring> rows = ReadRegList(env, kInstalledListName);
  AddUniqRow(rows, uid, drvDate, rank, code, text,
             static_cast<int64_t>(std::floor(LocalNowDayNumber())));
  SaveDebugCopy(env, L"tmplist_AddUniqItem.txt", rows);
  WriteRegList(env, kInstalledListName, rows);
}

std::wstring RegList1_FindItem(const TRegListEnv& env, const std::wstring& uid) {
  return FindRow(ReadRegList(env, kInstalledListName), uid, Log);
}

void RegList1_DeleteOldItems(const TRegListEnv& env, int days) {
  std::vector<std::wstring> rows = ReadRegList(env, kInstalledListName);
  DeleteOldRows(rows, days, LocalNowDayNumber(), Log);
  SaveDebugCopy(env, L"tmplist_DeleteOldItems.txt", rows);
  WriteRegList(env, kInstalledListName, rows);
}

void RegList1_GetAvailableDevUID(const TRegListEnv& env, std::vector<std::wstring>& list) {
  std::vector<std::wstring> found = AvailableDevUIDs(ReadRegList(env, kInstalledListName), Log);
  list.insert(list.end(), found.begin(), found.end());
  SaveDebugCopy(env, L"tmplist_GetAvailableDevUID.txt", list);
}

}  // namespace zel
