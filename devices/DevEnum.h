#pragma once
// The inventory: every present device of the local machine with the driver it uses, rebuilt
// into the device and class lists from scratch.
#include <windows.h>
// needs the Windows types declared first
#include <commctrl.h>

#include <string>

#include "devices/DrvRec.h"

namespace zel {

// What the enumeration hands to the screen. The main window implements it by a synchronised
// call into the main thread; a test or the command line directly.
class TDevListView {
 public:
  virtual ~TDevListView() = default;
  // The system's list of small class icons (only when the system gives one).
  virtual void SetClassImageList(HIMAGELIST list) = 0;
  // The large icon of each new class, in the order classes are created; null when the system
  // had none for it.
  virtual void AddClassIcon(HICON icon) = 0;
  // Polled before each device: true ends the pass with the devices read so far.
  virtual bool StopRequested() = 0;
};

// A view that takes no pictures and never stops (the command line, benchmarks).
class TPlainDevListView : public TDevListView {
 public:
  void SetClassImageList(HIMAGELIST) override {}
  void AddClassIcon(HICON) override {}
  bool StopRequested() override { return false; }
};

// Empties both lists and refills them. errLevel is set to "1" .. "9" as the steps are reached,
// so a failure can be told apart by where it happened. Raises EOSError when the setup API is
// not bound (level "2") or the device information set cannot be opened (level "3"); the set is
// released on every path. ClassIm is -1 for a class whose icon index the system does not give.
void BuildDevList(TDrvList& drvList, TGUIDList& guidList, std::wstring& errLevel,
                  TDevListView& view);

}  // namespace zel
