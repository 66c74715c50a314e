#include "WidgetTestKit.h"

namespace zel::test {

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void PumpFor(DWORD ms) {
  const DWORD start = GetTickCount();
  do {
    Pump();
    Sleep(1);
  } while (GetTickCount() - start < ms);
}

THost::THost(int w, int h) {
  CreateForm(L"ZelTestHost", nullptr, w, h, L"widget test host", RGB(255, 255, 255));
  MoveTo(40, 40);
  ShowWindow(Hwnd(), SW_SHOWNA);
  // Real pointer events must not disturb message-driven tests.
  SetCursorPos(1270, 1010);
  Pump();
}

TRender::TRender(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  FDib = CreateDib(client.right, client.bottom);
  TMemoryDC dc;
  TSelectObject select(dc.Get(), FDib.Bitmap.Get());
  SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.Get()), PRF_CLIENT);
  GdiFlush();
}

DWORD TRender::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= FDib.Width || y >= FDib.Height) return 0xFFFFFFFF;
  return static_cast<const DWORD*>(FDib.Bits)[y * FDib.Width + x] & 0xFFFFFF;
}

void SendMouse(HWND window, UINT msg, int x, int y) {
  WPARAM keys = msg == WM_LBUTTONDOWN ? MK_LBUTTON : 0;
  PostMessageW(window, msg, keys, MAKELPARAM(x, y));
  Pump();
}

TLiveSnapshot TLiveSnapshot::Take() {
  TLiveSnapshot s;
  for (int i = 0; i < static_cast<int>(TLiveKind::Count_); ++i) s.Counts[i] = LiveCount(static_cast<TLiveKind>(i));
  return s;
}

std::string TLiveSnapshot::DiffFrom(const TLiveSnapshot& before) const {
  static const char* const kNames[] = {"Icon",   "ImageList", "GdiObject", "DeviceContext", "Region",
                                       "Window", "Module",    "Process",   "ComObject",     "DevInfoSet",
                                       "RegKey", "CryptContext", "KernelHandle", "FindHandle", "Lock",
                                       "InetHandle", "LocalMemory", "MappedView", "GdiReleasedWhileSelected"};
  static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<int>(TLiveKind::Count_), "a name per kind");
  std::string diff;
  for (int i = 0; i < static_cast<int>(TLiveKind::Count_); ++i) {
    const LONG d = Counts[i] - before.Counts[i];
    if (d == 0) continue;
    if (!diff.empty()) diff += ", ";
    diff += std::string(kNames[i]) + (d > 0 ? " +" : " ") + std::to_string(d);
  }
  return diff;
}

}  // namespace zel::test
