#pragma once
// Finding another process's windows as a person sees them (class and text) and waiting for a
// state, for the programs that drive a real Zelmarine.exe. Header only: the drivers are small
// programs of their own that link no test library.
#include <windows.h>

#include <string>

namespace zel::test {

inline std::wstring WindowText(HWND w) {
  wchar_t buf[1024] = L"";
  GetWindowTextW(w, buf, 1024);
  return buf;
}

inline std::wstring ClassOf(HWND w) {
  wchar_t buf[128] = L"";
  GetClassNameW(w, buf, 128);
  return buf;
}

namespace detail {
struct TFindTop {
  DWORD Pid;
  const wchar_t* Cls;
  bool Visible;
  HWND Found;
};
inline BOOL CALLBACK FindTopProc(HWND w, LPARAM p) {
  auto* f = reinterpret_cast<TFindTop*>(p);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner != f->Pid || (f->Visible && !IsWindowVisible(w)) || ClassOf(w) != f->Cls) return TRUE;
  f->Found = w;
  return FALSE;
}
}  // namespace detail

// A top-level window of that class belonging to the process (only a visible one when asked).
inline HWND FindTopWindow(DWORD pid, const wchar_t* cls, bool visibleOnly = false) {
  detail::TFindTop f{pid, cls, visibleOnly, nullptr};
  EnumWindows(detail::FindTopProc, reinterpret_cast<LPARAM>(&f));
  return f.Found;
}

// The first descendant with that text (any when null) and class (any when null).
inline HWND FindChild(HWND parent, const wchar_t* text, const wchar_t* cls = nullptr) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if ((!text || WindowText(c) == text) && (!cls || ClassOf(c) == cls)) return c;
    if (HWND d = FindChild(c, text, cls)) return d;
  }
  return nullptr;
}

// A descendant with that text exists and is visible (a page, found by its name).
inline bool ChildVisible(HWND parent, const wchar_t* text) {
  HWND c = FindChild(parent, text);
  return c && IsWindowVisible(c);
}

namespace detail {
struct TFindId {
  int Id;
  HWND Found;
};
inline BOOL CALLBACK FindIdProc(HWND w, LPARAM p) {
  auto* f = reinterpret_cast<TFindId*>(p);
  if (GetDlgCtrlID(w) != f->Id) return TRUE;
  f->Found = w;
  return FALSE;
}
}  // namespace detail

// The descendant with that control id (ids are unique over a whole window: ui/main/README.md).
inline HWND FindById(HWND top, int id) {
  detail::TFindId f{id, nullptr};
  EnumChildWindows(top, detail::FindIdProc, reinterpret_cast<LPARAM>(&f));
  return f.Found;
}

// Shown by its own style, whatever its parents are (a header control while the window is in the
// tray, a page while another page holds the frame).
inline bool StyleVisible(HWND w) { return w && (GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) != 0; }

// Polls done() every 50 ms; false when limitMs passed first.
template <class F>
bool WaitFor(F done, DWORD limitMs) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > limitMs) return false;
    Sleep(50);
  }
  return true;
}

}  // namespace zel::test
