#include "ui/main/TrayIcon.h"

#include <shellapi.h>

#include <cwchar>

namespace zel::ui {

namespace {
#ifndef NIN_BALLOONUSERCLICK
constexpr UINT NIN_BALLOONUSERCLICK = WM_USER + 5;
#endif
void Copy(wchar_t* dst, size_t size, const std::wstring& src) {
  wcsncpy(dst, src.c_str(), size - 1);
  dst[size - 1] = 0;
}
}  // namespace

DWORD TTrayIcon::StructSize() {
  // XP rejects the larger structure of later headers; this size carries balloons and the
  // version-3 callbacks everywhere.
  return NOTIFYICONDATAW_V2_SIZE;
}

TTrayIcon::~TTrayIcon() { Remove(); }

void TTrayIcon::Fill(NOTIFYICONDATAW& data) const {
  ZeroMemory(&data, sizeof(data));
  data.cbSize = StructSize();
  data.hWnd = FOwner;
  data.uID = 1;
}

bool TTrayIcon::Add(HWND owner, UINT callbackMsg, HICON icon, const std::wstring& hint) {
  FOwner = owner;
  FMsg = callbackMsg;
  FIcon = icon;
  FHint = hint;
  if (!FTaskbarCreated) FTaskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  NOTIFYICONDATAW data;
  Fill(data);
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = FMsg;
  data.hIcon = FIcon;
  Copy(data.szTip, 64, FHint);
  FAdded = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
  if (FAdded) {
    data.uVersion = NOTIFYICON_VERSION;
    Shell_NotifyIconW(NIM_SETVERSION, &data);
  }
  return FAdded;
}

void TTrayIcon::Remove() {
  if (!FAdded) return;
  NOTIFYICONDATAW data;
  Fill(data);
  Shell_NotifyIconW(NIM_DELETE, &data);
  FAdded = false;
}

bool TTrayIcon::ShowBalloon(const std::wstring& title, const std::wstring& text) {
  FLastBalloon = text;
  ++FBalloons;
  if (!FAdded) return false;
  NOTIFYICONDATAW data;
  Fill(data);
  data.uFlags = NIF_INFO;
  Copy(data.szInfo, 256, text);
  Copy(data.szInfoTitle, 64, title);
  data.dwInfoFlags = NIIF_WARNING;
  data.uTimeout = 10000;
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

bool TTrayIcon::HandleMessage(UINT msg, WPARAM, LPARAM lParam) {
  if (FTaskbarCreated && msg == FTaskbarCreated) {
    // Explorer started again and knows no icon of ours.
    if (FOwner) {
      // A shell that kept the icon would refuse a second add of it.
      FAdded = true;
      Remove();
      Add(FOwner, FMsg, FIcon, FHint);
    }
    return true;
  }
  if (msg != FMsg || FMsg == 0) return false;
  switch (LOWORD(lParam)) {
    case WM_LBUTTONDBLCLK:
      if (OnDoubleClick) OnDoubleClick();
      break;
    case NIN_BALLOONUSERCLICK:
      if (OnBalloonClick) OnBalloonClick();
      break;
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU: {
      POINT pt;
      GetCursorPos(&pt);
      if (OnMenu) OnMenu(pt);
      break;
    }
    default:
      break;
  }
  return true;
}

}  // namespace zel::ui
