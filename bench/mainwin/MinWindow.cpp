// The floor of the main-window benchmarks: a plain Win32 program that opens one window and sets
// the named events "<ZEL_PAINT_EVENT>-splash" and "-overview" on its first paint, then idles until
// it is closed. With "--work" it first does the bare platform work of the windowed program's
// start: one SetupAPI walk of the present devices and the machine-facts queries (WMI, memory,
// power status, the system disk's property query). ZEL_FLOOR_LIBRARIES names libraries it loads
// first (see StartBench.cpp).
#include <windows.h>
#include <wbemidl.h>
#include <winioctl.h>

#include <string>
#include <vector>

#include "bench/devices/FloorPass.h"

namespace {

// Events named from ZEL_PAINT_EVENT; both are set and closed on the first WM_PAINT, so later
// paints signal nothing. They stay null when the variable is unset or an event cannot be opened.
HANDLE gSplash = nullptr;
HANDLE gOverview = nullptr;

// Connects to ROOT\CIMV2 and runs each query to its end, reading one property per row. It returns
// at once when COM cannot be initialized as a single-threaded apartment on this thread, and undoes
// the initialization otherwise.
void BareWmiFacts() {
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return;
  IWbemLocator* locator = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                 reinterpret_cast<void**>(&locator)))) {
    IWbemServices* services = nullptr;
    BSTR ns = SysAllocString(L"ROOT\\CIMV2");
    if (SUCCEEDED(locator->ConnectServer(ns, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services))) {
      CoSetProxyBlanket(services, RPC_C_AUTHN_DEFAULT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                        RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
      static const wchar_t* const queries[] = {
          L"SELECT Manufacturer, Model FROM Win32_ComputerSystem",
          L"SELECT Name, ProcessorId, SystemName FROM Win32_Processor",
          L"SELECT SystemDrive FROM Win32_OperatingSystem",
          L"SELECT Manufacturer, Product, SerialNumber FROM Win32_BaseBoard",
          L"SELECT Caption, SerialNumber FROM Win32_BIOS",
          L"SELECT OperatingSystemSKU FROM Win32_OperatingSystem"};
      BSTR wql = SysAllocString(L"WQL");
      for (const wchar_t* q : queries) {
        BSTR text = SysAllocString(q);
        IEnumWbemClassObject* rows = nullptr;
        if (SUCCEEDED(services->ExecQuery(wql, text, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                          nullptr, &rows))) {
          IWbemClassObject* row = nullptr;
          ULONG got = 0;
          while (rows->Next(WBEM_INFINITE, 1, &row, &got) == S_OK && got == 1) {
            VARIANT v;
            VariantInit(&v);
            row->Get(L"Manufacturer", 0, &v, nullptr, nullptr);
            VariantClear(&v);
            row->Release();
          }
          rows->Release();
        }
        SysFreeString(text);
      }
      SysFreeString(wql);
      services->Release();
    }
    SysFreeString(ns);
    locator->Release();
  }
  CoUninitialize();
}

// Asks once each for the power status, the WMI queries, the storage property of the system drive
// and the memory status, dropping every answer.
void BareFacts() {
  SYSTEM_POWER_STATUS power = {};
  GetSystemPowerStatus(&power);
  BareWmiFacts();
  wchar_t sys[MAX_PATH] = L"";
  GetSystemDirectoryW(sys, MAX_PATH);
  // The first two characters of the system folder are its drive: "C:\Windows\System32" gives
  // "\\.\C:", the volume opened with no access rights for the property query.
  std::wstring path = std::wstring(L"\\\\.\\") + std::wstring(sys, 2);
  HANDLE disk = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (disk != INVALID_HANDLE_VALUE) {
    STORAGE_PROPERTY_QUERY query = {};
    query.PropertyId = StorageDeviceProperty;
    query.QueryType = PropertyStandardQuery;
    std::vector<unsigned char> out(10000);
    DWORD got = 0;
    DeviceIoControl(disk, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, out.data(),
                    static_cast<DWORD>(out.size()), &got, nullptr);
    CloseHandle(disk);
  }
  MEMORYSTATUSEX mem = {};
  mem.dwLength = sizeof mem;
  GlobalMemoryStatusEx(&mem);
}

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      TextOutW(dc, 10, 10, L"floor", 5);
      EndPaint(hwnd, &ps);
      for (HANDLE* e : {&gSplash, &gOverview})
        if (*e) {
          SetEvent(*e);
          CloseHandle(*e);
          *e = nullptr;
        }
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

// Opens the paint events, loads the listed libraries and optionally does the bare start work, then
// shows one window and runs its message loop until the window is destroyed.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR cmdLine, int) {
  wchar_t name[200] = L"";
  // The unsigned subtraction accepts only lengths 1 to 199: an unset variable returns 0, which
  // wraps to the largest DWORD, and a value too long for the buffer returns its needed size, which
  // is above 199.
  if (GetEnvironmentVariableW(L"ZEL_PAINT_EVENT", name, 200) - 1 < 199) {
    gSplash = OpenEventW(EVENT_MODIFY_STATE, FALSE, (std::wstring(name) + L"-splash").c_str());
    gOverview = OpenEventW(EVENT_MODIFY_STATE, FALSE, (std::wstring(name) + L"-overview").c_str());
  }
  // ZEL_FLOOR_LIBRARIES="path;path;...": the libraries are loaded first and kept (the share of
  // the idle footprint that is the libraries' own, loaded and otherwise untouched).
  static wchar_t libraries[32768];
  // Uses the same length test as above, sized for the largest environment value of 32767
  // characters. Each ';' is overwritten with a terminator in place, so "a.dll;b.dll;" loads a.dll
  // and b.dll and stops at the empty name after the last ';'. Load failures are ignored.
  if (GetEnvironmentVariableW(L"ZEL_FLOOR_LIBRARIES", libraries, 32768) - 1 < 32767) {
    for (wchar_t* p = libraries; *p;) {
      wchar_t* end = wcschr(p, L';');
      if (end) *end = 0;
      LoadLibraryExW(p, nullptr, 0);
      if (!end) break;
      p = end + 1;
    }
  }
  // --work anywhere in the command line runs the device walk and the facts before the window
  // exists, so they fall inside the time to the first paint.
  if (wcsstr(cmdLine, L"--work")) {
    zel::bench::FloorPass();
    BareFacts();
  }
  WNDCLASSW wc = {};
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"ZelBenchFloor";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"floor", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 320,
                              200, nullptr, nullptr, instance, nullptr);
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);
  MSG msg;
  // GetMessageW returns 0 on the WM_QUIT that WM_DESTROY posts and -1 on error; either one ends
  // the loop.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
