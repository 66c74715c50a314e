#include "ui/widgets/Window.h"

#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "core/DebugLog.h"
#include "core/win/Error.h"
#include "core/win/LiveCount.h"

namespace zel::ui {

namespace {
std::wstring& FontName() {
  static std::wstring name = L"Segoe UI";
  return name;
}
std::wstring& LanguageFace() {
  static std::wstring name;
  return name;
}
// Every window of ours that exists, for a change of face to reach.
std::vector<TWindow*>& LiveWindows() {
  static std::vector<TWindow*> windows;
  return windows;
}
}  // namespace

const std::wstring& DefaultFontName() { return FontName(); }
void SetDefaultFontName(const std::wstring& name) { FontName() = name; }

const std::wstring& InterfaceFaceName() { return LanguageFace().empty() ? FontName() : LanguageFace(); }

void SetLanguageFaceName(const std::wstring& name) {
  if (name == LanguageFace()) return;
  LanguageFace() = name;
  // A widget may create or destroy windows while it makes its font: walk a copy, skipping any
  // that went meanwhile.
  const std::vector<TWindow*> windows = LiveWindows();
  for (TWindow* w : windows) {
    const auto& live = LiveWindows();
    if (std::find(live.begin(), live.end(), w) != live.end()) w->FaceChanged();
  }
}

TGdiObject CreateUiFont(const TFontSpec& spec) {
  LOGFONTW lf{};
  if (spec.Pixels > 0) {
    lf.lfHeight = -spec.Pixels;
  } else {
    TWindowDC screen(nullptr);
    lf.lfHeight = -MulDiv(spec.Points, GetDeviceCaps(screen.Get(), LOGPIXELSY), 72);
  }
  lf.lfWeight = spec.Bold ? FW_BOLD : FW_NORMAL;
  lf.lfUnderline = spec.Underline ? TRUE : FALSE;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = 5;  // CLEARTYPE_QUALITY (XP headers hide it behind _WIN32_WINNT)
  const std::wstring& name = spec.Name.empty() ? InterfaceFaceName() : spec.Name;
  lstrcpynW(lf.lfFaceName, name.c_str(), LF_FACESIZE);
  return TGdiObject(CreateFontIndirectW(&lf));
}

TWindow::~TWindow() {
  Destroy();
  // A window that could not be destroyed (another thread's) must not leave its object behind.
  auto& live = LiveWindows();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void TWindow::Destroy() {
  if (FHwnd) DestroyWindow(FHwnd);
}

bool TWindow::CreateWnd(const wchar_t* className, DWORD style, DWORD exStyle, HWND parent, int x, int y,
                        int w, int h, const std::wstring& text) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof(existing);
  if (!GetClassInfoExW(instance, className, &existing)) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &TWindow::WndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = className;
    RegisterClassExW(&wc);
  }
  return CreateWindowExW(exStyle, className, text.c_str(), style, x, y, w, h, parent, nullptr, instance,
                         this) != nullptr;
}

LRESULT CALLBACK TWindow::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TWindow* self = nullptr;
  if (msg == WM_NCCREATE) {
    self = static_cast<TWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->FHwnd = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    LiveAdd(TLiveKind::Window);
    LiveWindows().push_back(self);
  } else {
    self = reinterpret_cast<TWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->FHwnd = nullptr;
    LiveRelease(TLiveKind::Window);
    auto& live = LiveWindows();
    live.erase(std::remove(live.begin(), live.end(), self), live.end());
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  // Nothing may unwind through the system's dispatch: a failing handler is logged and the
  // message gets the default answer.
  try {
    return self->HandleMessage(msg, wParam, lParam);
  } catch (const std::exception& e) {
    DebugLog(L"  TWindow message " + std::to_wstring(msg) + L" failed: " + ExceptionText(e));
  } catch (...) {
    DebugLog(L"  TWindow message " + std::to_wstring(msg) + L" failed");
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT TWindow::Default(UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(FHwnd, msg, wParam, lParam);
}

LRESULT TWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      TBufferedPaint paint(FHwnd);
      PaintTo(paint.Get());
      return 0;
    }
    case WM_PRINTCLIENT:
      PaintTo(reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT) {
        SetCursor(Cursor());
        return TRUE;
      }
      break;
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_CAPTURECHANGED:
    case BM_CLICK:
      return MouseMessage(msg, wParam, lParam);
  }
  return Default(msg, wParam, lParam);
}

LRESULT TWindow::MouseMessage(UINT msg, WPARAM, LPARAM lParam) {
  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);
  switch (msg) {
    case WM_MOUSEMOVE: {
      TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, FHwnd, 0};
      TrackMouseEvent(&track);
      if (!FMouseInside) {
        FMouseInside = true;
        MouseEnter();
      }
      MouseMove(x, y);
      return 0;
    }
    case WM_MOUSELEAVE: {
      // A label over this window forwards its own leave here; the pointer may still be on us.
      POINT cursor;
      GetCursorPos(&cursor);
      HWND under = WindowFromPoint(cursor);
      const bool stillOver = under && (under == FHwnd || IsChild(FHwnd, under));
      if (FMouseInside && !stillOver) {
        FMouseInside = false;
        MouseLeave();
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      FPressed = msg == WM_LBUTTONDOWN;
      if (FPressed) SetCapture(FHwnd);
      MouseDown(x, y, msg == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      const bool wasPressed = FPressed && msg == WM_LBUTTONUP;
      FPressed = false;
      if (GetCapture() == FHwnd) ReleaseCapture();
      MouseUp(x, y, msg == WM_LBUTTONUP ? MK_LBUTTON : MK_RBUTTON);
      RECT client;
      GetClientRect(FHwnd, &client);
      POINT p{x, y};
      if (wasPressed && FHwnd && PtInRect(&client, p)) Click();
      return 0;
    }
    case WM_CAPTURECHANGED:
      FPressed = false;
      return 0;
    case BM_CLICK:
      Click();
      return 0;
  }
  return 0;
}

void TWindow::Paint(HDC dc, const RECT& client) {
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
}

HCURSOR TWindow::Cursor() const { return LoadCursor(nullptr, IDC_ARROW); }

void TWindow::PaintTo(HDC dc) {
  if (!FHwnd) return;
  RECT client;
  GetClientRect(FHwnd, &client);
  HWND parent = GetParent(FHwnd);
  if (Transparent() && parent && (GetWindowLongW(FHwnd, GWL_STYLE) & WS_CHILD)) {
    RECT r;
    GetWindowRect(FHwnd, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    POINT old;
    SetViewportOrgEx(dc, -r.left, -r.top, &old);
    SendMessageW(parent, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    SetViewportOrgEx(dc, old.x, old.y, nullptr);
  }
  Paint(dc, client);
}

void TWindow::SetText(const std::wstring& text) {
  if (FHwnd) {
    SetWindowTextW(FHwnd, text.c_str());
    Invalidate();
  }
}

std::wstring TWindow::Text() const {
  if (!FHwnd) return {};
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(FHwnd)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(FHwnd, &text[0], static_cast<int>(text.size()))));
  return text;
}

void TWindow::SetBounds(int x, int y, int w, int h) {
  if (FHwnd) SetWindowPos(FHwnd, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWindow::MoveTo(int x, int y) {
  if (FHwnd) SetWindowPos(FHwnd, nullptr, x, y, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
}

RECT TWindow::Bounds() const {
  RECT r{};
  if (!FHwnd) return r;
  GetWindowRect(FHwnd, &r);
  HWND parent = GetParent(FHwnd);
  if (parent && (GetWindowLongW(FHwnd, GWL_STYLE) & WS_CHILD))
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

int TWindow::Width() const {
  RECT r = Bounds();
  return r.right - r.left;
}

int TWindow::Height() const {
  RECT r = Bounds();
  return r.bottom - r.top;
}

void TWindow::Show(bool visible) {
  if (FHwnd) ShowWindow(FHwnd, visible ? SW_SHOWNA : SW_HIDE);
}

bool TWindow::Visible() const { return FHwnd && IsWindowVisible(FHwnd); }

void TWindow::Invalidate() {
  if (FHwnd) InvalidateRect(FHwnd, nullptr, FALSE);
}

}  // namespace zel::ui
