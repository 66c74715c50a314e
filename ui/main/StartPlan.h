#pragma once
// Which page the program opens on and which schedules it arms, decided from the command-line
// switches and the outcome of the device count. Pure: the main window applies the plan.
#include <string>
#include <vector>

namespace zel {

struct TStartSwitches {
  bool Ot = false;  // start hidden in the notification area
  bool As = false;  // automatic scan
  bool Ss = false;  // silent first scan
  bool Lr = false;  // load the results saved before an elevated restart
  bool Ai = false;  // automatic install (with lr)
  bool Ab = false;  // automatic backup
};

// Reads the switches from command-line parameters (the program name first).
TStartSwitches ReadStartSwitches(const std::vector<std::wstring>& args);

struct TStartPlan {
  int Page = 1;
  int SubPage = 1;
  bool ShowWindow = true;        // false: the window stays in the notification area
  bool AutoScanTimer = false;    // the delayed unseen scan
  bool AutoInstallTimer = false;
  bool AutoBackupTimer = false;
  bool MergeSavedList = false;   // merge devlist.xml into the counted list
};

// "/service URL": another driver service than the embedded one (tests, the local demo); empty
// when absent. Never for an elevated start that installs or backs up ("/lr", "/ab"): whatever
// could add a switch to those must not choose where an administrator's drivers come from.
std::wstring ServiceSwitch(const std::vector<std::wstring>& args, const TStartSwitches& s, bool elevated);

// countOk: the device count ended without raising. A failed count still opens the overview
// (there is nothing to merge and no scan to start over a list that could not be read).
TStartPlan DecideStartPlan(const TStartSwitches& s, bool countOk);

}  // namespace zel
