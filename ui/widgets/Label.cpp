#include "ui/widgets/Label.h"

#include <shellapi.h>

namespace zel::ui {

bool TLabel::Create(HWND parent, int x, int y, int w, int h, const std::wstring& text) {
  if (!CreateWnd(L"ZelLabel", WS_CHILD | WS_VISIBLE, 0, parent, x, y, w, h, text)) return false;
  SetFont(FFontSpec);
  return true;
}

void TLabel::SetFont(const TFontSpec& spec) {
  FFontSpec = spec;
  TFontSpec actual = spec;
  if (FLink) actual.Underline = true;
  FFont = CreateUiFont(actual);
  Invalidate();
}

void TLabel::SetColor(COLORREF color) {
  FColor = color;
  Invalidate();
}

void TLabel::SetAlign(TAlign align) {
  FAlign = align;
  Invalidate();
}

void TLabel::SetWordWrap(bool wrap) {
  FWordWrap = wrap;
  Invalidate();
}

void TLabel::SetLink(bool link) {
  FLink = link;
  SetFont(FFontSpec);
}

UINT TLabel::DrawFlags() const {
  UINT flags = DT_NOPREFIX;
  // Edit-control wrapping also breaks a run without blanks (Chinese, Japanese) where it must.
  flags |= FWordWrap ? DT_WORDBREAK | DT_EDITCONTROL : DT_SINGLELINE;
  if (FAlign == TAlign::Center) flags |= DT_CENTER;
  if (FAlign == TAlign::Right) flags |= DT_RIGHT;
  return flags;
}

SIZE TLabel::MeasureText() const {
  SIZE size{0, 0};
  if (!Alive()) return size;
  TWindowDC dc(Hwnd());
  TSelectObject font(dc.Get(), FFont.Get());
  RECT r{0, 0, FWordWrap ? Width() : 0, 0};
  std::wstring text = Text();
  DrawTextW(dc.Get(), text.empty() ? L" " : text.c_str(), -1, &r, DrawFlags() | DT_CALCRECT);
  size.cx = r.right;
  size.cy = r.bottom;
  return size;
}

void TLabel::AutoSize() {
  SIZE size = MeasureText();
  RECT b = Bounds();
  if (FWordWrap)
    SetBounds(b.left, b.top, b.right - b.left, size.cy);
  else
    SetBounds(b.left, b.top, size.cx, size.cy);
}

LRESULT TLabel::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (FForward && FForward->Alive()) {
    switch (msg) {
      case WM_MOUSEMOVE:
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP: {
        if (msg == WM_MOUSEMOVE) {
          TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, Hwnd(), 0};
          TrackMouseEvent(&track);
        }
        POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        MapWindowPoints(Hwnd(), FForward->Hwnd(), &p, 1);
        return SendMessageW(FForward->Hwnd(), msg, wParam, MAKELPARAM(p.x, p.y));
      }
      case WM_MOUSELEAVE:
      case BM_CLICK:
        return SendMessageW(FForward->Hwnd(), msg, wParam, lParam);
    }
  }
  // The font the text is drawn in, as standard controls answer (screen readers, tests).
  if (msg == WM_GETFONT) return reinterpret_cast<LRESULT>(FFont.Get());
  if (msg == WM_SETTEXT) {
    LRESULT result = Default(msg, wParam, lParam);
    Invalidate();
    return result;
  }
  return TWindow::HandleMessage(msg, wParam, lParam);
}

void TLabel::Paint(HDC dc, const RECT& client) {
  TSelectObject font(dc, FFont.Get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, FColor);
  RECT r = client;
  std::wstring text = Text();
  DrawTextW(dc, text.c_str(), -1, &r, DrawFlags());
}

HCURSOR TLabel::Cursor() const { return LoadCursor(nullptr, FLink ? IDC_HAND : IDC_ARROW); }

void TLabel::Click() {
  if (OnClick) OnClick();
}

void TLabel::MouseUp(int x, int y, UINT button) {
  if (OnMouseUp) OnMouseUp(x, y, button);
}

void OpenUrl(const std::wstring& url) {
  ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace zel::ui
