#include "core/win/UserLaunch.h"

#include <exdisp.h>
#include <servprov.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlobj.h>

#include "core/DebugLog.h"
#include "core/win/Com.h"

namespace zel {

namespace {

// The desktop window's folder view belongs to the user's shell process: what its Application
// object starts inherits that process's token, not ours.
bool ShellExecuteOnDesktop(const std::wstring& target) {
  const TComApartment apartment;
  TComPtr<IShellWindows> windows;
  if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                              reinterpret_cast<void**>(windows.Out()))) ||
      !windows.Get())
    return false;
  TVariant location, root;
  V_VT(location.Get()) = VT_I4;
  V_I4(location.Get()) = CSIDL_DESKTOP;
  long hwnd = 0;
  TComPtr<IDispatch> desktop;
  if (windows->FindWindowSW(location.Get(), root.Get(), SWC_DESKTOP, &hwnd, SWFO_NEEDDISPATCH,
                            desktop.Out()) != S_OK ||
      !desktop.Get())
    return false;
  TComPtr<IServiceProvider> provider;
  if (FAILED(desktop->QueryInterface(IID_IServiceProvider,
                                     reinterpret_cast<void**>(provider.Out()))) ||
      !provider.Get())
    return false;
  TComPtr<IShellBrowser> browser;
  if (FAILED(provider->QueryService(SID_STopLevelBrowser, IID_IShellBrowser,
                                    reinterpret_cast<void**>(browser.Out()))) ||
      !browser.Get())
    return false;
  TComPtr<IShellView> view;
  if (FAILED(browser->QueryActiveShellView(view.Out())) || !view.Get()) return false;
  TComPtr<IDispatch> background;
  if (FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch,
                                 reinterpret_cast<void**>(background.Out()))) ||
      !background.Get())
    return false;
  TComPtr<IShellFolderViewDual> folderView;
  if (FAILED(background->QueryInterface(IID_IShellFolderViewDual,
                                        reinterpret_cast<void**>(folderView.Out()))) ||
      !folderView.Get())
    return false;
  TComPtr<IDispatch> application;
  if (FAILED(folderView->get_Application(application.Out())) || !application.Get()) return false;
  TComPtr<IShellDispatch2> shell;
  if (FAILED(application->QueryInterface(IID_IShellDispatch2,
                                         reinterpret_cast<void**>(shell.Out()))) ||
      !shell.Get())
    return false;
  const TBstr file(target);
  TVariant args, dir, verb, show;
  V_VT(verb.Get()) = VT_BSTR;
  V_BSTR(verb.Get()) = SysAllocString(L"open");
  V_VT(show.Get()) = VT_I4;
  V_I4(show.Get()) = SW_SHOWNORMAL;
  return SUCCEEDED(
      shell->ShellExecute(file.Get(), *args.Get(), *dir.Get(), *verb.Get(), *show.Get()));
}

class TSystemLauncher : public TLauncher {
 public:
  bool ThroughDesktopShell(const std::wstring& target) override {
    const bool ok = ShellExecuteOnDesktop(target);
    if (!ok) DebugLog(L"  The desktop's shell did not take " + target);
    return ok;
  }
  bool Direct(const std::wstring& target, HWND owner) override {
    SHELLEXECUTEINFOW sei{};
    sei.cbSize = sizeof(sei);
    sei.fMask = SEE_MASK_FLAG_NO_UI;
    sei.hwnd = owner;
    sei.lpVerb = L"open";
    sei.lpFile = target.c_str();
    sei.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&sei)) return true;
    DebugLog(L"  Not started: " + target + L" (" + std::to_wstring(GetLastError()) + L")");
    return false;
  }
};

}  // namespace

TLauncher& SystemLauncher() {
  static TSystemLauncher launcher;
  return launcher;
}

TLaunchOutcome StartForUser(TLauncher& launcher, bool elevated, const std::wstring& target,
                            HWND owner) {
  if (!elevated)
    return launcher.Direct(target, owner) ? TLaunchOutcome::Started : TLaunchOutcome::NotStarted;
  // Never the direct start as a fallback: that is exactly the administrator start to avoid.
  return launcher.ThroughDesktopShell(target) ? TLaunchOutcome::Started
                                              : TLaunchOutcome::NotStarted;
}

}  // namespace zel
