#pragma once
// What a page of the main window may ask of the window that holds it. The window implements it;
// a page sees the shared lists read-only and changes them only through these calls, so each
// page's file reads on its own and no page includes the main window's header.
#include <string>

#include "core/Settings.h"
#include "core/SysVars.h"
#include "devices/DrvRec.h"
#include "devices/SysInfo.h"
#include "ui/widgets/Label.h"

namespace zel::ui {

// The pages in front of the user. Overview, scanning and results share the first tab.
enum class TMainPage { Overview, Scanning, Results, Request, Backup, Tools, Settings };

class TPageHost {
 public:
  virtual ~TPageHost() = default;

  virtual TSettings& Settings() = 0;
  virtual const TSysVars& Vars() const = 0;
  virtual const TSysInfo& Info() const = 0;
  virtual TSettingsStore& Store() = 0;
  // The device and class lists, and whether a worker writes them now (then they are not read).
  virtual const TDrvList& Devices() const = 0;
  virtual const TGUIDList& Classes() const = 0;
  virtual bool Busy() const = 0;
  // Counts the offers again from the hidden store (only between workers); returns the count.
  virtual int RecountOffers() = 0;

  virtual void ShowPage(TMainPage page) = 0;
  // The scan button: a scan the user asked for (never silent), with its page.
  virtual void ScanFromButton() = 0;
  // Installs one device's offer (its DeviceUID), or every offer when empty.
  virtual void Install(const std::wstring& uid) = 0;
  // "Don't offer again" for the device at that position of the list (from 1).
  virtual void HideOffer(int index) = 0;
  virtual void BackUp() = 0;
  // Settings page: the settings written now, and back to the page shown before.
  virtual void SaveSettings() = 0;
  virtual void LeaveSettings() = 0;
  // An installer or an address for the user; false when it was not started (the user was told).
  virtual bool StartForTheUser(const std::wstring& target) = 0;
  // Elevated: nothing the user's own processes could have written is trusted.
  virtual bool Distrusted() const = 0;
};

// A page title: bold blue, as wide as its text plus 10 pixels once the text is set (FitTitle).
void MakeTitle(TLabel& title, HWND parent, int x, int y, int w);
void FitTitle(TLabel& title);

}  // namespace zel::ui
