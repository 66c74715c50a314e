#include "ui/widgets/PictureBox.h"

namespace zel::ui {

bool TPictureBox::Create(HWND parent, int x, int y, int w, int h, const std::wstring& name) {
  if (!CreateWnd(L"ZelPicture", WS_CHILD | WS_VISIBLE, 0, parent, x, y, w, h, name)) return false;
  if (!name.empty()) LoadPicture(name);
  return true;
}

void TPictureBox::LoadPicture(const std::wstring& name) {
  SetText(name);
  SetPicture(LoadPngResource(name));
}

void TPictureBox::SetPicture(TPicture picture) {
  FPicture = std::move(picture);
  Invalidate();
}

void TPictureBox::SetStretch(bool stretch) {
  FStretch = stretch;
  Invalidate();
}

void TPictureBox::Paint(HDC dc, const RECT& client) {
  if (FStretch)
    FPicture.Draw(dc, 0, 0, client.right, client.bottom);
  else
    FPicture.Draw(dc, 0, 0);
}

void TPictureBox::Click() {
  if (OnClick) OnClick();
}

void TPictureBox::MouseMove(int x, int y) {
  if (OnMouseMove) OnMouseMove(x, y);
}

void TPictureBox::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave();
}

void TPictureBox::MouseDown(int, int, UINT button) {
  if (FDragsWindow && button == MK_LBUTTON) {
    ReleaseCapture();
    SendMessageW(GetAncestor(Hwnd(), GA_ROOT), WM_NCLBUTTONDOWN, HTCAPTION, 0);
  }
}

void TPictureBox::MouseUp(int x, int y, UINT button) {
  if (OnMouseUp) OnMouseUp(x, y, button);
}

namespace {
const wchar_t* const kStateSuffix[3] = {L"_na", L"_a", L"_dn"};
}

bool TSkinButton::Create(HWND parent, int x, int y, int w, int h, const std::wstring& base,
                         const std::wstring& caption) {
  FBase = base;
  for (int i = 0; i < 3; ++i) FPictures[i] = LoadPngResource(base + kStateSuffix[i]);
  if (w <= 0) w = FPictures[0].Width();
  if (h <= 0) h = FPictures[0].Height();
  if (!CreateWnd(L"ZelButton", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, parent, x, y, w, h, caption))
    return false;
  if (!FLabel.Create(Hwnd(), 0, 0, w, h, caption)) return false;
  FLabel.SetAlign(TAlign::Center);
  FLabel.SetColor(RGB(255, 255, 255));
  FLabel.ForwardMouseTo(this);
  FitCaption();
  return true;
}

void TSkinButton::SetCaption(const std::wstring& caption) {
  SetText(caption);
  FLabel.SetText(caption);
  FitCaption();
}

void TSkinButton::FitCaption() {
  // Captions of every language must fit the picture: one point smaller at a time, down to 6.
  const int w = Width(), h = Height();
  TFontSpec font;
  SIZE text{0, 0};
  for (font.Points = 10; font.Points >= 6; --font.Points) {
    FLabel.SetFont(font);
    text = FLabel.MeasureText();
    if (text.cx <= w - 6) break;
  }
  // Vertically centred single line: the label is as tall as its text, in the middle.
  const int d = FLabelMoved ? 1 : 0;
  FLabel.SetBounds(d, (h - text.cy) / 2 + d, w, text.cy);
}

std::wstring TSkinButton::PictureName() const { return FBase + kStateSuffix[static_cast<int>(FState)]; }

void TSkinButton::Reset() { SetState(TButtonState::Normal); }

void TSkinButton::SetState(TButtonState state) {
  if (state == FState) return;
  // The caption sinks one pixel right and down while pressed.
  const bool down = state == TButtonState::Down;
  if (down != FLabelMoved) {
    RECT r = FLabel.Bounds();
    const int d = down ? 1 : -1;
    FLabel.MoveTo(r.left + d, r.top + d);
    FLabelMoved = down;
  }
  FState = state;
  Invalidate();
  FLabel.Invalidate();
}

void TSkinButton::Paint(HDC dc, const RECT& client) {
  const TPicture& picture = FPictures[static_cast<int>(FState)];
  picture.Draw(dc, 0, 0, client.right, client.bottom);
}

void TSkinButton::MouseEnter() {
  if (FState == TButtonState::Normal) SetState(TButtonState::Hot);
}

void TSkinButton::MouseLeave() { SetState(TButtonState::Normal); }

void TSkinButton::MouseDown(int, int, UINT button) {
  if (button == MK_LBUTTON) SetState(TButtonState::Down);
}

void TSkinButton::MouseUp(int, int, UINT) { SetState(TButtonState::Normal); }

void TSkinButton::Click() {
  if (OnClick) OnClick();
}

}  // namespace zel::ui
