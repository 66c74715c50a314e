#pragma once
// The inventory: every present device of the local machine with the driver it uses, rebuilt
// into the device and class lists from scratch.
#include <windows.h>
// needs the Windows types declared first
#include <commctrl.h>

#include <string>

#include "core/win/Icon.h"
#include "core/win/ImageList.h"
#include "devices/DrvRec.h"

namespace zel {

// What the enumeration hands to the screen. The main window implements it by a synchronised
// call into the main thread; a test or the command line directly. The pictures are handed
// over with their ownership: what the view does not keep is released when the call returns,
// so an inventory run from the tray every few hours leaves nothing behind.
class TDevListView {
 public:
  virtual ~TDevListView() = default;
  // The system's list of small class icons, once the pass has ended (also when it was
  // stopped); only when the system gives one.
  virtual void SetClassImageList(TImageList list) = 0;
  // The large icon of each new class, in the order classes are created; empty when the system
  // had none for it.
  virtual void AddClassIcon(TIcon icon) = 0;
  // Polled before each device: true ends the pass with the devices read so far.
  virtual bool StopRequested() = 0;
};

// A view that takes no pictures and never stops (the command line, benchmarks).
class TPlainDevListView : public TDevListView {
 public:
  void SetClassImageList(TImageList) override {}
  void AddClassIcon(TIcon) override {}
  bool StopRequested() override { return false; }
};

// Where the inventory takes the class pictures from: the setup API unless a caller gives its
// own (Wine's class-icon calls are stubs, so a test that counts pictures brings a source).
class TClassIconSource {
 public:
  virtual ~TClassIconSource() = default;
  // The small class icons of one pass; empty when the system gives none.
  virtual TImageList OpenImageList() = 0;
  // Position of a class's icon in the list OpenImageList gave last; -1 when it has none.
  virtual int ImageIndex(const TImageList& list, const GUID& classGuid) = 0;
  // The large icon of a class; empty when it has none.
  virtual TIcon LoadIcon(const GUID& classGuid) = 0;
};

// Empties both lists and refills them. errLevel is set to "1" .. "9" as the steps are reached,
// so a failure can be told apart by where it happened. Raises EOSError when the setup API is
// not bound (level "2") or the device information set cannot be opened (level "3"); the set is
// released on every path. ClassIm is -1 for a class whose icon index the system does not give.
// IconHandle of a class is the icon handed to the view (valid while the view keeps it).
// Pictures come from icons, or from the setup API when it is null.
void BuildDevList(TDrvList& drvList, TGUIDList& guidList, std::wstring& errLevel,
                  TDevListView& view, TClassIconSource* icons = nullptr);

}  // namespace zel
