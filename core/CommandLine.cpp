#include "core/CommandLine.h"

#include <shellapi.h>

#include "core/win/Memory.h"

namespace zel {

std::vector<std::wstring> CommandLineArgs() {
  std::vector<std::wstring> args;
  int argc = 0;
  TLocalMem<LPWSTR> argv(CommandLineToArgvW(GetCommandLineW(), &argc));
  if (!argv) return args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv.Get()[i]);
  return args;
}

bool HasSwitchIn(const std::vector<std::wstring>& args, const std::wstring& name) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::wstring& a = args[i];
    if (a.size() < 2 || (a[0] != L'-' && a[0] != L'/')) continue;
    if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str() + 1, -1, name.c_str(), -1) ==
        CSTR_EQUAL)
      return true;
  }
  return false;
}

bool HasSwitch(const std::wstring& name) { return HasSwitchIn(CommandLineArgs(), name); }

std::wstring SwitchValueIn(const std::vector<std::wstring>& args, const std::wstring& name) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::wstring& a = args[i];
    if (a.size() < name.size() + 2 || (a[0] != L'-' && a[0] != L'/')) continue;
    if (a[name.size() + 1] != L':') continue;
    if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str() + 1,
                       static_cast<int>(name.size()), name.c_str(),
                       static_cast<int>(name.size())) == CSTR_EQUAL)
      return a.substr(name.size() + 2);
  }
  return std::wstring();
}

std::wstring SwitchValue(const std::wstring& name) {
  return SwitchValueIn(CommandLineArgs(), name);
}

bool RestartElevated(const std::wstring& parameters, HWND owner, const std::wstring& appExe,
                     const std::wstring& appDir) {
  SHELLEXECUTEINFOW sei{};
  sei.cbSize = sizeof(sei);
  sei.hwnd = owner;
  sei.lpVerb = L"runas";
  sei.lpFile = appExe.c_str();
  sei.lpParameters = parameters.c_str();
  sei.lpDirectory = appDir.c_str();
  sei.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&sei)) return false;
  PostQuitMessage(0);
  return true;
}

}  // namespace zel
