#pragma once
// The settings record of a run: the user's preferences, the counters the program keeps and the
// embedded constants, together. Engines take the part they need; the start of a run and its
// end read and write the whole through the settings store.
#include "core/Constants.h"
#include "core/Counters.h"
#include "core/Preferences.h"
#include "core/SettingsStore.h"
#include "core/SysVars.h"

namespace zel {

struct TSettings : TPreferences, TCounters, TConstants {
  // A fact of this run, not stored: the record was read by an elevated process, so what the
  // user's own processes could have written (the stored proxy, the markers) is taken only when
  // it passes the strict rules, or not at all.
  bool Elevated = false;
};

// Defaults, then the embedded constants of the running program (raises
// EProtectedResourceError when they are missing or unreadable), then every stored value that
// exists with its expected type, then a new InstallID when none is stored. Writes nothing.
void ReadSettings(TSettings& settings);
// The same with the constants already in the record (for callers that load them otherwise).
void ReadStoredSettings(TSettings& settings);
// Writes the preferences and counters in their fixed order, then refreshes the Run entry.
void WriteSettings(const TSettings& settings, const TSysVars& vars);
// Applies AppDir\aff.txt: the first partner that reaches the store stays.
void ReadPartnerFile(TCounters& counters, const TSettingsStore& store, const TSysVars& vars);

}  // namespace zel
