#pragma once
// Driving the shipped programs as a person would: started from their own folder with the
// environment a user has (none of the test bench's variables), windows found by their class and
// text as they are, buttons pressed with BM_CLICK and drawn controls clicked with the mouse
// messages a click makes. Nothing here reaches into a program: no hooks, no private messages.
#include <windows.h>

#include <string>

#include "tests/support/WindowFind.h"

namespace zel::e2e {

// Reads the bench's settings (ZEL_* variables) once, then removes them from this process's
// environment, so no program started from here can see one.
struct TBench {
  std::wstring MainExe;      // the shipped Zelmarine.exe
  std::wstring CliExe;       // the shipped zelcli.exe
  std::wstring Helper32;     // the build's devput32.exe and devput64.exe, to compare with what
  std::wstring Helper64;     // the program writes from its own resources
  std::wstring ServiceUrl;   // the reference service
  std::wstring FixtureList;  // devices.tsv of the device fixture in this prefix
  std::wstring Screenshots;  // folder of e2e-*.png
};
const TBench& Bench();

using test::ClassOf;
using test::FindChild;
using test::WaitFor;
using test::WindowText;

// A visible top-level window of that class belonging to the process.
inline HWND FindTopWindow(DWORD pid, const wchar_t* cls) {
  return test::FindTopWindow(pid, cls, true);
}
// The first descendant of that class whose text starts with the prefix.
HWND FindChildStarting(HWND parent, const wchar_t* prefix, const wchar_t* cls);
inline bool Visible(HWND main, const wchar_t* childText) { return test::ChildVisible(main, childText); }

// A press of a button (queued, so a modal loop it opens never blocks the caller).
void Press(HWND button);
// A left click at a client point of a drawn control (move, down, up; queued).
void ClickAt(HWND w, int x, int y);
// Replaces an edit box's text, as typing over it would.
void TypeInto(HWND edit, const std::wstring& text);

// Saves what the screen shows of the window as <Screenshots>\e2e-<name>.png.
bool Shot(HWND w, const std::wstring& name);

// One run of Zelmarine.exe.
class TMainProgram {
 public:
  TMainProgram() = default;
  ~TMainProgram();
  TMainProgram(const TMainProgram&) = delete;
  TMainProgram& operator=(const TMainProgram&) = delete;

  // Starts the program with "/service <url>" and waits for its overview page.
  bool Start();
  HWND Main() const { return FMain; }
  DWORD Pid() const { return FPi.dwProcessId; }
  // The overview's scan button, then the results page; false when the scan ends elsewhere.
  bool Scan();
  // "Outdated drivers found: N" of the results page; -1 when not shown.
  int OfferCount() const;
  // The page strip's buttons (1 overview ... 4 tools), as a person clicks them.
  bool OpenPage(int button, const wchar_t* sheet);
  // The message box the program shows (TInfoForm): waits for it, returns its text; Ok presses
  // its only visible button.
  HWND WaitMessage(DWORD limitMs, std::wstring* text = nullptr) const;
  bool Ok(HWND message) const;
  // The tray menu's Exit, as the menu sends it; true when the program ended with exit code 0.
  bool Exit();

 private:
  PROCESS_INFORMATION FPi{};
  HWND FMain = nullptr;
};

}  // namespace zel::e2e
