// INF files and backup records come from driver packages and from backup folders anyone may
// have edited: every reading of them must hold on any bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "install/backup/formats/BackupRecord.h"
#include "install/backup/formats/BackupRules.h"
#include "install/backup/formats/InfText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zel;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::wstring text = InfBytesToText(bytes);
  TInfText inf(text);
  TDirIdEnv env;
  env.WinDir = L"C:\\W\\";
  env.SysDir = L"C:\\W\\S\\";
  env.SystemDrive = L"C:";
  env.SpoolArch = L"x64";
  std::wstring def = ResolveDestDir(
      StripInfComment(inf.Value(L"DestinationDirs", L"DefaultDestDir")), L"", env);
  if (const TInfSection* dests = inf.Section(L"DestinationDirs"))
    for (const TInfLine& l : dests->Lines) ResolveDestDir(StripInfComment(l.Value), def, env);
  for (const std::wstring& f : SourceDiskFileNames(inf, L"amd64")) {
    IsPlainFileName(f);
    BackupFolderName(f);
  }
  InfCatalogFile(inf, L"x86");
  for (const TBackupRecord& r : ParseBackupRecord(text)) {
    MatchRecordedDevice(r, {{L"A\\B\\C", SplitIds(r.HardwareID)}});
    BackupFolderName(r.DevName);
  }
  return 0;
}
