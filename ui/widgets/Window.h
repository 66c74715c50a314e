#pragma once
// The base of every widget and form: one real window owned by one object. The object creates
// the window, receives its messages, paints it double-buffered and destroys it in its
// destructor; a window destroyed first (with its parent) leaves the object inert.
#include <windows.h>

#include <string>

#include "core/win/Gdi.h"

namespace zel::ui {

// Colours are written as in the design notes, 0xRRGGBB.
constexpr COLORREF Rgb(unsigned rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// The interface font's family: "Segoe UI", or the family installed in its place on Windows XP.
const std::wstring& DefaultFontName();
void SetDefaultFontName(const std::wstring& name);
// The face of an interface language whose letters the default face lacks (Japanese, Korean,
// Chinese: Windows XP links no font of theirs to the face installed there); empty for none.
// While set it is the face of every font made with an empty name, and a change makes every live
// widget make its font again. Main thread only.
void SetLanguageFaceName(const std::wstring& name);
// The language's face when one is set, else DefaultFontName().
const std::wstring& InterfaceFaceName();

struct TFontSpec {
  std::wstring Name;  // empty: InterfaceFaceName()
  int Points = 8;     // used when Pixels is 0
  int Pixels = 0;
  bool Bold = false;
  bool Underline = false;
};
// A ClearType font of that description.
TGdiObject CreateUiFont(const TFontSpec& spec);

class TWindow {
 public:
  TWindow() = default;
  virtual ~TWindow();
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  HWND Hwnd() const { return FHwnd; }
  bool Alive() const { return FHwnd != nullptr; }
  virtual void SetText(const std::wstring& text);
  virtual std::wstring Text() const;
  void SetBounds(int x, int y, int w, int h);
  void MoveTo(int x, int y);
  // Position in the parent's client area (top-level windows: on the screen) and size.
  RECT Bounds() const;
  int Width() const;
  int Height() const;
  void Show(bool visible);
  bool Visible() const;
  void Invalidate();
  void Destroy();

  // Paints the window into dc, parent background included for transparent windows: used by
  // the double buffer and by children that draw over this window.
  void PaintTo(HDC dc);

 protected:
  // Registers the class once (a class per widget kind, so tests find widgets by class).
  bool CreateWnd(const wchar_t* className, DWORD style, DWORD exStyle, HWND parent, int x, int y, int w,
                 int h, const std::wstring& text);
  virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Default(UINT msg, WPARAM wParam, LPARAM lParam);
  virtual void Paint(HDC dc, const RECT& client);
  // Transparent windows show their parent's drawing behind their own.
  virtual bool Transparent() const { return false; }
  virtual HCURSOR Cursor() const;

  // Mouse hooks; coordinates in this window's client area.
  virtual void MouseEnter() {}
  virtual void MouseLeave() {}
  virtual void MouseMove(int, int) {}
  virtual void MouseDown(int, int, UINT) {}
  virtual void MouseUp(int, int, UINT) {}
  // A press and release inside the window, or BM_CLICK.
  virtual void Click() {}
  // The interface face changed: a widget that keeps a font makes it again.
  virtual void FaceChanged() {}
  bool MouseInside() const { return FMouseInside; }

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  friend void SetLanguageFaceName(const std::wstring& name);
  LRESULT MouseMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  HWND FHwnd = nullptr;
  bool FMouseInside = false;
  bool FPressed = false;
};

}  // namespace zel::ui
