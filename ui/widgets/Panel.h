#pragma once
// Containers: a panel of one colour (or a texture), and a page control that shows one of its
// pages and draws no tabs.
#include <memory>
#include <vector>

#include "ui/widgets/Picture.h"
#include "ui/widgets/Window.h"

namespace zel::ui {

class TPanel : public TWindow {
 public:
  bool Create(HWND parent, int x, int y, int w, int h, COLORREF color = RGB(255, 255, 255),
              const std::wstring& name = L"");
  void SetColor(COLORREF color);
  // Drawn stretched over the panel, on top of the colour.
  void SetBackground(TPicture picture);
  // A 1-pixel frame of that colour along the four edges; CLR_INVALID for none.
  void SetFrameColor(COLORREF color);

 protected:
  void Paint(HDC dc, const RECT& client) override;

 private:
  COLORREF FColor = RGB(255, 255, 255);
  COLORREF FFrame = CLR_INVALID;
  TPicture FBackground;
};

class TPageControl : public TWindow {
 public:
  bool Create(HWND parent, int x, int y, int w, int h, const std::wstring& name = L"");
  // A new page filling the control; the first one added is shown.
  TPanel& AddPage(const std::wstring& name, COLORREF color = RGB(255, 255, 255));
  int PageCount() const { return static_cast<int>(FPages.size()); }
  TPanel& Page(int index) { return *FPages[static_cast<size_t>(index)]; }
  int ActivePage() const { return FActive; }
  // Shows page index and hides the others; an index out of range changes nothing.
  void SetActivePage(int index);

 protected:
  void Paint(HDC, const RECT&) override {}

 private:
  std::vector<std::unique_ptr<TPanel>> FPages;
  int FActive = -1;
};

}  // namespace zel::ui
