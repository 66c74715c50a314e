#pragma once
// Whether the program holds administrator rights now, and whether it got them by elevation.
#include <string>

namespace zel {

// True when the process token is a member of the Administrators group. Under user account
// control an unelevated token holds the group deny-only, so the answer is then no — which is
// what every caller needs to know (installing and restoring drivers want the rights, not the
// membership).
bool RunsAsAdministrator();

// True when the process runs with the full half of a split token: started "as administrator"
// from a session whose everyday token is the limited one. Such a process must not trust what the
// user's own (unelevated) processes can write: their settings, temporary files and switches.
// Membership of Administrators alone (XP, user account control off) is not this.
bool RunsElevated();

// The SID of the account the process runs as, in its text form ("S-1-5-21-..."); empty when it
// cannot be read.
std::wstring ProcessAccountSid();

}  // namespace zel
