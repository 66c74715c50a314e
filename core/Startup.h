#pragma once
// The core's share of the program start, in the order the program runs it. The windowed program
// adds its machine facts, fonts, windows and languages between and after these steps.
#include <functional>
#include <string>

#include "core/Modules.h"
#include "core/Settings.h"
#include "core/SingleRun.h"
#include "core/SysVars.h"

namespace zel {

// Shows a plain message to the user (a message box in the program).
using TNotify = std::function<void(const std::wstring&)>;
void ShowPlainMessage(const std::wstring& text);

// Debug switch ("dbg12": debug mode on, with a notice), the wait for the instance that started
// this one ("waitpar", that process named by "/parent:") and the single-instance check. False when an earlier instance was brought to the
// front: the caller ends at once and reads or writes nothing.
bool BeginStart(TSingleRun& guard, const TNotify& notify = ShowPlainMessage);

// Paths, the private temporary folder, the debug log's name (a file of that name is deleted)
// and the optional modules (a failure there is ignored: the program goes on without them).
void PrepareStart(TSysVars& vars, const TModuleHooks& hooks = TModuleHooks());

// Constants and settings read, the partner file applied, all written back at once (which
// refreshes the Run entry). Raises EProtectedResourceError when the constants are missing or
// unreadable: start-up cannot go on.
void LoadStartSettings(TSettings& settings, const TSysVars& vars);

// The "firstrun" marker: written once per user account as local time and time zone. True when
// this call wrote it.
bool MarkFirstRun(const TSettingsStore& store, const TSysVars& vars);

}  // namespace zel
