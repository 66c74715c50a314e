#pragma once
// Whether the program holds administrator rights now.
namespace zel {

// True when the process token is a member of the Administrators group. Under user account
// control an unelevated token holds the group deny-only, so the answer is then no — which is
// what every caller needs to know (installing and restoring drivers want the rights, not the
// membership).
bool RunsAsAdministrator();

}  // namespace zel
