#pragma once
// The icon in the notification area: hint, menu request, double click, balloon and its click.
// The structure is given at the size Windows XP knows, and the icon is added again when
// Explorer restarts (the taskbar-created broadcast).
#include <windows.h>

#include <functional>
#include <string>

namespace zel::ui {

class TTrayIcon {
 public:
  TTrayIcon() = default;
  ~TTrayIcon();
  TTrayIcon(const TTrayIcon&) = delete;
  TTrayIcon& operator=(const TTrayIcon&) = delete;

  // Adds the icon; its notices arrive at owner as callbackMsg and are handed to HandleMessage.
  bool Add(HWND owner, UINT callbackMsg, HICON icon, const std::wstring& hint);
  void Remove();
  bool Added() const { return FAdded; }
  // A warning balloon; false when the shell refused it.
  bool ShowBalloon(const std::wstring& title, const std::wstring& text);
  // The last balloon asked for and how many were asked for, for tests: the shell keeps no
  // trace of a balloon that can be read back.
  const std::wstring& LastBalloonText() const { return FLastBalloon; }
  int BalloonCount() const { return FBalloons; }

  // Call from the owner's window procedure; true when the message was the icon's (or the
  // taskbar-created broadcast, after which the icon is back).
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  std::function<void()> OnDoubleClick;
  std::function<void()> OnBalloonClick;
  std::function<void(POINT)> OnMenu;

  // The size of the structure every Windows from XP on accepts (no Vista-only fields).
  static DWORD StructSize();

 private:
  void Fill(NOTIFYICONDATAW& data) const;
  HWND FOwner = nullptr;
  UINT FMsg = 0;
  HICON FIcon = nullptr;
  std::wstring FHint;
  bool FAdded = false;
  std::wstring FLastBalloon;
  int FBalloons = 0;
  UINT FTaskbarCreated = 0;
};

}  // namespace zel::ui
