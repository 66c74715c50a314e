#pragma once
// Every private window message of the program, in one table. Each subsystem owns one range of
// 0x100 above WM_APP, so two parts of the program can never answer each other's messages.
#include <windows.h>

namespace zel {

// core: the worker machinery (synchronised calls, coalesced posts, termination).
constexpr UINT kMsgCoreFirst = WM_APP + 0x100;
constexpr UINT kMsgSynchronize = kMsgCoreFirst + 0;   // lParam: the call; worker waits
constexpr UINT kMsgTerminated = kMsgCoreFirst + 1;    // lParam: the worker that ended
constexpr UINT kMsgCoalesced = kMsgCoreFirst + 2;     // pending posts of a worker to run
constexpr UINT kMsgCoreLast = WM_APP + 0x1FF;

// ui/widgets: notifications of the widget layer to its parents.
constexpr UINT kMsgWidgetsFirst = WM_APP + 0x200;
constexpr UINT kMsgWidgetsLast = WM_APP + 0x2FF;

// ui: the main window (tray icon, hand-over, timers posted to itself).
constexpr UINT kMsgMainFirst = WM_APP + 0x300;
constexpr UINT kMsgTrayIcon = kMsgMainFirst + 0;
constexpr UINT kMsgMainLast = WM_APP + 0x3FF;

// install: the install and backup windows.
constexpr UINT kMsgInstallFirst = WM_APP + 0x400;
constexpr UINT kMsgInstallLast = WM_APP + 0x4FF;

}  // namespace zel
