#pragma once
// The settings key of one program under HKEY_CURRENT_USER: the user's preferences, the
// program's counters and the markers (registry values named "flag_" + name). Engines are
// handed one through their environment, so each caller (the program, a test, the command line)
// says which key it works on; nothing is process-wide. Each access opens the key itself (made
// when missing). Without a key, or when it cannot be opened, nothing is read or written.
// Pure C++.
#include <string>
#include <vector>

#include "core/Constants.h"
#include "core/Counters.h"
#include "core/Preferences.h"

namespace zel {

class TSettingsStore {
 public:
  TSettingsStore() = default;
  explicit TSettingsStore(std::wstring key) : FKey(std::move(key)) {}
  // The store of the program's own key (AppSettingsKey of the constants).
  static TSettingsStore Of(const TConstants& constants) {
    return TSettingsStore(constants.AppSettingsKey);
  }
  const std::wstring& Key() const { return FKey; }

  // Every stored value that exists with its expected type; the rest keep what the record held.
  // Only a stored 1 turns a Boolean on; an empty "PhSuppNum" leaves the number as it was.
  void Read(TPreferences& preferences) const;
  // As above, then a new InstallID when none is stored (kept at the next Write).
  void Read(TCounters& counters) const;
  // Writes every stored value of both, in the one fixed order of the key; false when the key
  // cannot be opened.
  bool Write(const TPreferences& preferences, const TCounters& counters) const;
  // The partner values only: they are written once, when a partner file first names one.
  void WritePartner(const TCounters& counters) const;

  // -1 when the value is missing or not a REG_DWORD.
  int ReadFlag(const std::wstring& name) const;
  void WriteFlag(const std::wstring& name, int value) const;
  // Empty when the value is missing or not a REG_SZ.
  std::wstring ReadFlagStr(const std::wstring& name) const;
  void WriteFlagStr(const std::wstring& name, const std::wstring& value) const;
  // Removes a marker; true when it existed and is gone.
  bool DeleteFlag(const std::wstring& name) const;
  // Names (without "flag_") of the markers whose name begins with prefix, letter case ignored.
  std::vector<std::wstring> FlagNames(const std::wstring& prefix) const;

 private:
  std::wstring FKey;
};

}  // namespace zel
