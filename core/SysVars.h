#pragma once
// Paths and program facts, computed once at start. Every folder ends with a backslash.
#include <string>

namespace zel {

struct TSysVars {
  std::wstring TmpDir;          // the user's temporary folder
  std::wstring WinDir;          // the Windows folder
  std::wstring SysDir;          // the Windows system folder
  std::wstring AppDir;          // folder of the program's own file
  std::wstring AppExe;          // full path of the program's own file
  std::wstring AppName;         // file name before the first ".exe" (empty without one)
  std::wstring LVers;           // "2.5.0.412" plus build-flag suffixes
  std::wstring SVers;           // "2.5 build 412"
  std::wstring OSLang;          // three-letter language abbreviation, e.g. ENU
  std::wstring UTimeZone;       // "GMT+3"
  std::wstring FontsDir;        // the Windows fonts folder
  std::wstring DefaultFont;     // interface font name, set after filling
  std::wstring DrvSaveDir;      // PTmpDir + "drivers\"
  std::wstring DrvUnzippedDir;  // DrvSaveDir + "unzip\"
  std::wstring InstRepFile;     // PTmpDir + "\instreport.txt" (the doubled backslash is harmless)
  std::wstring PTmpDir;         // TmpDir + "zel\": the program's private temporary folder
  // Where a run with administrator rights writes and runs (core/win/WorkRoot.h): the common
  // application data folder + "Zelmarine\work\". Such a run keeps only what the user reads
  // (the install report) in PTmpDir; DrvSaveDir and DrvUnzippedDir are the unelevated run's.
  std::wstring WorkDir;
  std::wstring devconx86;       // unused, kept empty
  std::wstring devconx64;       // unused, kept empty
  bool ExtInstDebug = false;    // run the installer helper with its debug switch
};

enum class TSpecialFolder { Temp, Windows, System, Fonts };

// The folder with a trailing backslash; empty when every source fails.
std::wstring GetSpecialFolder(TSpecialFolder kind);

// "GMT+5" for a bias of -330 minutes (UTC = local + bias); daylight saving is ignored.
std::wstring GetTimeZoneText(long biasMinutes);
// For the current time zone.
std::wstring GetTimeZoneText();

// The abbreviated name of the installed locale matching the user's interface language; empty
// when none matches.
std::wstring GetOSLang();

// The text before the first ".exe" (case-sensitive) of a file name without folder; empty when
// the name has no ".exe".
std::wstring AppNameFromFileName(const std::wstring& fileName);

// Computes every field from the system and the program's own file (or exePath when given, for
// tests). Creates no folder.
void FillSysVars(TSysVars& vars, const std::wstring& exePath = L"");

}  // namespace zel
