#pragma once
// A picture in a child window (headers, icons, flags, status pictures), and the skinned
// picture button: three pictures "<base>_na", "_a" and "_dn" with a caption label on top.
#include <functional>
#include <memory>

#include "ui/widgets/Label.h"
#include "ui/widgets/Picture.h"

namespace zel::ui {

class TPictureBox : public TWindow {
 public:
  bool Create(HWND parent, int x, int y, int w, int h, const std::wstring& name = L"");
  // Loads the named picture; the window's text is the picture's name. A missing one leaves
  // the box empty (and logged).
  void LoadPicture(const std::wstring& name);
  void SetPicture(TPicture picture);
  const TPicture& Picture() const { return FPicture; }
  void SetStretch(bool stretch);
  // Dragging the picture with the left button moves the top-level window (window headers).
  void SetDragsWindow(bool drags) { FDragsWindow = drags; }

  std::function<void()> OnClick;
  std::function<void(int x, int y)> OnMouseMove;
  std::function<void()> OnMouseLeave;
  std::function<void(int x, int y, UINT button)> OnMouseUp;

 protected:
  void Paint(HDC dc, const RECT& client) override;
  bool Transparent() const override { return true; }
  void Click() override;
  void MouseMove(int x, int y) override;
  void MouseLeave() override;
  void MouseDown(int x, int y, UINT button) override;
  void MouseUp(int x, int y, UINT button) override;

 private:
  TPicture FPicture;
  bool FStretch = false;
  bool FDragsWindow = false;
};

enum class TButtonState { Normal, Hot, Down };

class TSkinButton : public TWindow {
 public:
  // base: the pictures' common name, e.g. "btn_100_30_blue"; the window takes the picture's
  // size when w or h is 0.
  bool Create(HWND parent, int x, int y, int w, int h, const std::wstring& base, const std::wstring& caption);
  void SetCaption(const std::wstring& caption);
  TLabel& Caption() { return FLabel; }
  TButtonState State() const { return FState; }
  // Back to the normal picture (pages reset their buttons when shown).
  void Reset();
  std::wstring PictureName() const;

  std::function<void()> OnClick;

 protected:
  void Paint(HDC dc, const RECT& client) override;
  bool Transparent() const override { return true; }
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseDown(int x, int y, UINT button) override;
  void MouseUp(int x, int y, UINT button) override;
  void Click() override;

 private:
  void SetState(TButtonState state);
  void FitCaption();
  std::wstring FBase;
  TPicture FPictures[3];
  TButtonState FState = TButtonState::Normal;
  TLabel FLabel;
  bool FLabelMoved = false;
};

}  // namespace zel::ui
