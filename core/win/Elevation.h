#pragma once
// Whether the program holds administrator rights now.
#include <string>

namespace zel {

// True when the process token is a member of the Administrators group. Under user account
// control an unelevated token holds the group deny-only, so the answer is then no — which is
// what every caller needs to know (installing and restoring drivers want the rights, not the
// membership).
bool RunsAsAdministrator();

// The SID of the account the process runs as, in its text form ("S-1-5-21-..."); empty when it
// cannot be read.
std::wstring ProcessAccountSid();

}  // namespace zel
