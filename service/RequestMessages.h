#pragma once
// The machine-side pieces of the request texts: phone-support image digests, screen scale,
// install report and the request date.
#include <optional>
#include <string>
#include <vector>

#include "core/Counters.h"
#include "core/SettingsStore.h"
#include "core/SysVars.h"
#include "devices/DrvRec.h"
#include "devices/SysInfo.h"
#include "service/RegList.h"

namespace zel {

// "<phsuppmd5list>" + "#" digest for phsp1.png and phsp2.png of tmpDir, each when it exists,
// + "</phsuppmd5list>\r\n".
std::wstring BuildPhSuppMD5List(const std::wstring& tmpDir);
// The list alone: "#" digest per image held.
std::wstring PhSuppMD5Digests(const std::wstring& tmpDir);
// The whole screen's vertical pixels per logical inch as a scale in percent.
int ScreenScale();
// The lines of the install report file (ANSI code page) when it exists; empty when it cannot
// be read.
std::optional<std::vector<std::wstring>> ReadInstallReport(const std::wstring& file);
// Local now as "yyyy-mm-dd hh:nn:ss", ":" being the user's time separator.
std::wstring LocalReqDate();

// The request header from the machine facts, the program and its counters (the partner and
// the installation's identifier). ifaceLang is the
// name of the current interface language; firstRun is set during the run that wrote the
// "firstrun" marker, whose date is read from store. Without digests the <phsuppmd5list> line
// is left out.
std::wstring BuildReqHeader(const TSysInfo& info, const TSysVars& vars, const TCounters& counters,
                            const TSettingsStore& store, const std::wstring& ifaceLang,
                            bool firstRun, bool withDigests);
// The device list block: every device with its installed-device row, and the install report
// when its file exists.
std::wstring BuildReqDevList(const TDrvList& list, const TRegListEnv& installed,
                             const std::wstring& instRepFile);

}  // namespace zel
