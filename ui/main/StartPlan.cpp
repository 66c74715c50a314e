#include "ui/main/StartPlan.h"

#include <cwchar>

#include "core/CommandLine.h"

namespace zel {

TStartSwitches ReadStartSwitches(const std::vector<std::wstring>& args) {
  TStartSwitches s;
  s.Ot = HasSwitchIn(args, L"ot");
  s.As = HasSwitchIn(args, L"as");
  s.Ss = HasSwitchIn(args, L"ss");
  s.Lr = HasSwitchIn(args, L"lr");
  s.Ai = HasSwitchIn(args, L"ai");
  s.Ab = HasSwitchIn(args, L"ab");
  return s;
}

std::wstring ServiceSwitch(const std::vector<std::wstring>& args, const TStartSwitches& s, bool elevated) {
  if (elevated && (s.Lr || s.Ab)) return L"";
  for (size_t i = 1; i + 1 < args.size(); ++i)
    if (_wcsicmp(args[i].c_str(), L"/service") == 0 || _wcsicmp(args[i].c_str(), L"-service") == 0)
      return args[i + 1];
  return L"";
}

TStartPlan DecideStartPlan(const TStartSwitches& s, bool countOk) {
  TStartPlan p;
  p.ShowWindow = !s.Ot;
  if (!countOk) return p;
  // Later rules win: a restart to install shows its results even when a scan was asked for,
  // and a backup restart opens the backup page whatever else is present.
  if (s.As && s.Ot) p.AutoScanTimer = true;
  if (s.As && !s.Ot) p.SubPage = 2;
  if (s.Lr) {
    p.MergeSavedList = true;
    p.SubPage = 3;
  }
  if (s.Lr && s.Ai) {
    p.Page = 1;
    p.SubPage = 3;
    p.AutoInstallTimer = true;
  }
  if (s.Ab) {
    p.Page = 3;
    p.AutoBackupTimer = true;
  }
  return p;
}

}  // namespace zel
