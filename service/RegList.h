#pragma once
// The installed-device list: rows of the devices whose driver the program installed, with the
// result, kept enciphered in the user's settings key ("idevuids" REG_BINARY and "idevuids_sz"
// REG_DWORD with its size).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Constants.h"
#include "core/SysVars.h"

namespace zel {

// The stream cipher of the protected resources with the list's pass phrase (the SHA-1 text of
// the program's file name without extension). Enciphered and plain forms have the same length.
struct TListCipher {
  std::function<std::string(const std::string&)> Encipher;
  std::function<std::string(const std::string&)> Decipher;
};

struct TRegListEnv {
  std::wstring SettingsKey;  // under HKEY_CURRENT_USER
  TListCipher Cipher;
  std::wstring TmpDir;  // where the debug copies of the list go
};

extern const wchar_t kInstalledListName[];  // "idevuids"

// The program's list: its settings key, the resource cipher keyed by the SHA-1 text of the
// program's name (ANSI), debug copies in PTmpDir.
TRegListEnv InstalledListEnv(const TConstants& constants, const TSysVars& vars);

// An absent list reads as empty. The list is read at its real length whatever the stored
// size says (a size that disagrees is logged). Raises EOSError when the registry fails.
std::vector<std::wstring> ReadRegList(const TRegListEnv& env, const std::wstring& name);
void WriteRegList(const TRegListEnv& env, const std::wstring& name,
                  const std::vector<std::wstring>& rows);

// Today's day number (local time) with the time of day as fraction.
double LocalNowDayNumber();

void RegList1_AddUniqItem(const TRegListEnv& env, const std::wstring& uid,
                          const std::wstring& drvDate, const std::wstring& rank, uint32_t code,
                          const std::wstring& text);
std::wstring RegList1_FindItem(const TRegListEnv& env, const std::wstring& uid);
void RegList1_DeleteOldItems(const TRegListEnv& env, int days);
void RegList1_GetAvailableDevUID(const TRegListEnv& env, std::vector<std::wstring>& list);

}  // namespace zel
