#pragma once
// The folders behind the INF directory ids on this machine, asked of the system once before a
// backup starts (the shell and the spooler load modules, which must happen while file-system
// redirection is still on).
#include "core/SysVars.h"
#include "install/backup/formats/BackupRules.h"

namespace zel {

// WinDir and SysDir from vars; the system drive from the environment; the spool folders and
// the printer environment of the system's own architecture; the shell folders from the
// system's folder query per id. A query that fails leaves its folder empty.
TDirIdEnv GatherDirIdEnv(const TSysVars& vars);

// The value of an environment variable of the process; empty when it is not set.
std::wstring GetEnvValue(const std::wstring& name);

}  // namespace zel
