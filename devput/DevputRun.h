#pragma once
// One run of the installer helper: binds one INF package to the devices of one hardware id and
// reports the outcome as the exit code. The install call and the console are passed in so the
// whole run can be exercised with chosen install outcomes.
#include <windows.h>

#include <string>
#include <vector>

namespace zel {

// Exit codes: the whole contract with the caller.
constexpr DWORD kDevputOk = 0;
constexpr DWORD kDevputRebootFlag = 0x80000000u;
constexpr DWORD kDevputUsage = 100;
// An unexpected fault of the helper itself. Bit 29 is the application bit of Win32 error codes,
// which neither Windows nor the setup range ever sets, so it cannot be mistaken for an
// install outcome.
constexpr DWORD kDevputInternalFault = 0x20000001u;
// The install call failed but left no error code behind: still a failure, never "installed".
constexpr DWORD kDevputFailedWithoutCode = 0x20000002u;

constexpr const wchar_t* kDevputLogName = L"devput_32_64.log";

class TInstallCall {
 public:
  virtual ~TInstallCall() = default;
  // UpdateDriverForPlugAndPlayDevicesW's contract: FALSE with the thread's last error set on
  // failure; *reboot filled on success.
  virtual BOOL Update(HWND parent, const wchar_t* hardwareId, const wchar_t* infPath, DWORD flags,
                      BOOL* reboot) = 0;
};

class TConsole {
 public:
  virtual ~TConsole() = default;
  // One line in the console (OEM) code page, CR LF added here.
  virtual void WriteLine(const std::string& oemText) = 0;
};

// The real install call of newdev.
class TNewdevInstallCall : public TInstallCall {
 public:
  BOOL Update(HWND parent, const wchar_t* hardwareId, const wchar_t* infPath, DWORD flags,
              BOOL* reboot) override;
};

// Standard output, written as bytes.
class TStdoutConsole : public TConsole {
 public:
  void WriteLine(const std::string& oemText) override;
};

// args[0] is the program as started. is64 selects the 64-bit build's usage line.
DWORD RunDevput(const std::vector<std::wstring>& args, bool is64, TInstallCall& call,
                TConsole& console);

}  // namespace zel
