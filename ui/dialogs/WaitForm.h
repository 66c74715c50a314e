#pragma once
// The translucent black window that dims the main window while a modal window is open over it.
#include "ui/widgets/Form.h"
#include "ui/widgets/PictureBox.h"

namespace zel::ui {

class TWaitForm : public TForm {
 public:
  static constexpr int kMaxOpacity = 128;
  static constexpr UINT kFrameTimer = 1;
  TWaitForm();
  // Covers the rectangle (screen left, top, width, height) and fades in; the animation
  // picture shows only when asked.
  void DoWait(const RECT& r, bool showAnimation);
  // Waits, running messages, until the fade has reached its maximum (at most timeoutMs), then
  // closes. Returns false when the fade had to be cut short.
  bool CloseWait(DWORD timeoutMs = 3000);
  int Frame() const { return FFrame; }
  bool AnimationVisible() const { return FAnimation.Visible(); }

  // The covered rectangle: left, top, client width and height of the covered window.
  RECT R{};

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool CanClose() override { return FAllowClose; }
  void Closed() override;

 private:
  TPictureBox FAnimation;
  TFader FFader;
  int FFrame = 0;
  bool FAllowClose = true;
};

// The program's wait window over a window's client area, and its closing. Nested pairs share
// the cover: it closes with the last CloseWait.
void ShowWait(HWND cover, bool showAnimation);
bool CloseWait();
// A cover for the length of a scope, closed also when the scope is left by an exception.
class TWaitScope {
 public:
  TWaitScope(HWND cover, bool showAnimation, bool show = true);
  ~TWaitScope();
  TWaitScope(const TWaitScope&) = delete;
  TWaitScope& operator=(const TWaitScope&) = delete;

 private:
  bool FShown;
};
TWaitForm& WaitForm();
void DestroyWaitForm();

}  // namespace zel::ui
