/*
 * Builds the device inventory. BuildDevList walks every present device of every class through the
 * setup API and skips the excluded classes. It creates a class record the first time a class GUID
 * appears, then adds one device record per device, filled from the device's properties and its
 * driver key. Class pictures come from a TClassIconSource. The default, TSetupClassIcons, keeps
 * the setup API's image-list record so that later index queries and the list's release use the
 * same data. The view is polled before each device, takes each new class icon as it appears, and
 * takes the image list after the loop.
 */
#include "devices/DevEnum.h"

#include <cwctype>
#include <memory>
#include <vector>

#include "core/win/DevInfoSet.h"
#include "core/win/Error.h"
#include "core/win/Module.h"
#include "devices/ClassTables.h"
#include "devices/DevText.h"
#include "devices/DeviceHelper.h"
#include "devices/DriverKey.h"
#include "devices/FriendlyDate.h"
#include "devices/SetupApi.h"

namespace zel {
namespace {

// The setup API's class pictures. The class image list keeps the setup API's own record
// beside it: the index queries need it, and the list is released through it.
class TSetupClassIcons : public TClassIconSource {
 public:
  // The function table is held by reference, so the table passed in must outlive this source.
  explicit TSetupClassIcons(const TSetupApiFns& api) : FApi(api) {}

  TImageList OpenImageList() override {
    SP_CLASSIMAGELIST_DATA data = {};
    data.cbSize = sizeof data;
    if (!FApi.GetClassImageList(&data)) return TImageList();
    // Each open replaces the stored record, so ImageIndex answers only for the list opened last.
    FData = data;
    // The view may keep the list after the binding is gone (a window closed at exit): the list
    // holds its own reference on the library whose call releases it.
    auto library = std::make_shared<TModule>(TModule::LoadFromSystemFolder(kSetupApiLibrary));
    auto destroy = FApi.DestroyClassImageList;
    // The deleter owns a copy of the record, the destroy pointer and its own library reference.
    // The list can therefore be released after this object and the binding are gone. mutable lets
    // destroy take a pointer to the copied record.
    return TImageList(data.ImageList, [data, destroy, library](HIMAGELIST) mutable {
      if (destroy && library->IsLoaded()) destroy(&data);
    });
  }
  int ImageIndex(const TImageList& list, const GUID& classGuid) override {
    int index = -1;
    // An empty list, or any list other than the one whose record is stored, gives -1 without
    // asking the system.
    if (!list || list.Get() != FData.ImageList ||
        !FApi.GetClassImageIndex(&FData, &classGuid, &index))
      return -1;
    return index;
  }
  TIcon LoadIcon(const GUID& classGuid) override {
    HICON icon = nullptr;
    // No mini-icon index is requested; a failed load gives an empty icon.
    if (!FApi.LoadClassIcon(&classGuid, &icon, nullptr)) return TIcon();
    return TIcon(icon);
  }

 private:
  const TSetupApiFns& FApi;
  SP_CLASSIMAGELIST_DATA FData = {};
};

// Compares character by character after towlower and stops at the end of either text. True only
// when both end together, so "{ab}" matches "{AB}" but not "{abc}".
bool SameTextIgnoreCase(const std::wstring& a, const wchar_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return i == a.size() && !b[i];
}

std::wstring InstanceId(const TSetupApiFns& api, HDEVINFO set, SP_DEVINFO_DATA& data) {
  // Instance ids fit 200 characters on every Windows: one call, and a second only if not.
  wchar_t local[256];
  DWORD required = 0;
  if (api.GetDeviceInstanceIdW(set, &data, local, 256, &required)) {
    // Forces a terminating zero inside the 256-character buffer whatever the call wrote.
    local[255] = 0;
    return local;
  }
  // Any failure other than a short buffer, or a reported size of zero, gives empty text.
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return L"";
  if (required == 0) return L"";
  // One character more than the size passed, so the copy always ends in a zero.
  std::vector<wchar_t> buf(required + 1, 0);
  if (!api.GetDeviceInstanceIdW(set, &data, buf.data(), required, nullptr)) return L"";
  return buf.data();
}

// A single fixed 1024-character read; a failure, a too-long description included, gives empty
// text.
std::wstring ClassDescription(const TSetupApiFns& api, const GUID& guid) {
  std::vector<wchar_t> buf(1024, 0);
  if (!api.GetClassDescriptionW(&guid, buf.data(), 1024, nullptr)) return L"";
  buf[1023] = 0;
  return buf.data();
}

}  // namespace

void BuildDevList(TDrvList& drvList, TGUIDList& guidList, std::wstring& errLevel,
                  TDevListView& view, TClassIconSource* icons) {
  TDeviceHelper helper;
  drvList.Clear();
  guidList.Clear();

  errLevel = L"1";
  std::vector<std::wstring> excluded;
  int excludedCount = 0;
  GetExcludedClassGUIDs(excluded, excludedCount);

  errLevel = L"2";
  const TSetupApiFns& api = RequireSetupApi();
  TSetupClassIcons setupIcons(api);
  // A caller's source wins. The default lives on this stack frame, while the list it opens carries
  // its own release data.
  TClassIconSource& pictures = icons ? *icons : setupIcons;
  TImageList images = pictures.OpenImageList();

  errLevel = L"3";
  // Present devices of all classes; the wrapper releases the set on every path out, raised errors
  // included.
  TDevInfoSet set(api.GetClassDevsExW(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES,
                                      nullptr, nullptr, nullptr),
                  api.DestroyDeviceInfoList);
  if (!set.IsValid()) RaiseLastOSError(L"SetupDiGetClassDevsExW");

  errLevel = L"4";
  // The helper reads properties against this set, which stays open until the function returns.
  helper.SetDeviceListHandle(set.Get());
  errLevel = L"5";

  SP_DEVINFO_DATA data;
  for (DWORD index = 0;; ++index) {
    // Reset before every call because the setup API requires cbSize to be set. The loop ends at
    // the first index the set does not have.
    data = {};
    data.cbSize = sizeof data;
    if (!api.EnumDeviceInfo(set.Get(), index, &data)) break;
    errLevel = L"6";
    if (view.StopRequested()) break;

    const std::wstring guidText = GuidToText(data.ClassGuid);
    bool skip = false;
    // An exact, case-sensitive match against the braced upper-case text GuidToText produces.
    for (int i = 0; i < excludedCount; ++i)
      if (guidText == excluded[i]) skip = true;
    if (skip) continue;

    int k = FindGUIDIndex(guidText, guidList);
    // A positive index is a class already recorded: only its device count grows.
    if (k > 0) {
      ++guidList[k].DrvCount;
    } else {
      GUID describe = data.ClassGuid;
      // A device with no class keeps the no-class GUID as its key but takes the Other devices
      // description.
      if (guidText == kNoClassGUID) TextToGuid(kOtherDevicesClassGUID, describe);
      TGUIDRec rec;
      rec.ClassGUID = guidText;
      rec.ClassName = ClassDescription(api, describe);
      rec.DrvCount = 1;
      // System devices are placed first, here and in the device list below, so they are at index
      // 1.
      if (SameTextIgnoreCase(guidText, kSystemDevicesClassGUID)) {
        guidList.InsertFirst(rec);
        k = 1;
      } else {
        k = guidList.Add(rec);
      }
      TIcon icon = pictures.LoadIcon(data.ClassGuid);
      // Only the raw handle is kept. The icon itself passes to the view, so the handle is valid
      // only while the view keeps it.
      guidList[k].IconHandle = icon.Get();
      view.AddClassIcon(std::move(icon));
      guidList[k].ClassIm = pictures.ImageIndex(images, data.ClassGuid);
    }

    helper.SetDeviceInfoData(data);
    std::wstring name = helper.FriendlyName();
    if (name.empty()) name = ShortenText(helper.Description());
    // Name falls back from friendly name, to shortened description, to fixed text.
    if (name.empty()) name = L"Unknown Device with Missing Driver";

    errLevel = L"7";
    TDrvRec rec;
    rec.ClassGUID = guidList[k].ClassGUID;
    rec.ClassName = guidList[k].ClassName;
    rec.DevName = name;
    // The unshortened name is kept for the driver-key lookup below; only the stored copy is
    // shortened.
    const std::wstring driverName = helper.DriverName();
    rec.DeviceClassName = ShortenText(driverName);
    rec.HardwareID = helper.HardwareID();
    rec.CompatibleIDS = helper.CompatibleIDS();
    rec.DrvInstRankHex = L"FFFFFFFF";
    // The same default in two forms: hexadecimal FFFFFFFF is decimal 4294967295, the largest
    // 32-bit value.
    rec.DrvInstRankInt = L"4294967295";
    rec.DeviceUID = InstanceId(api, set.Get(), data);

    errLevel = L"8";
    TDriverKeyValues drv = ReadDriverKey(driverName);
    // Driver values are filled only when the driver key has an InfPath value; otherwise they stay
    // empty.
    if (drv.HasInfPath) {
      rec.DriverDate = ShortenText(drv.DriverDate);
      rec.ProviderName = ShortenText(drv.ProviderName);
      rec.DriverVersion = ShortenText(drv.DriverVersion);
      rec.LocInfPath = ShortenText(drv.InfPath);
      // Section and extension are shortened separately, then concatenated.
      rec.LocInfSection = ShortenText(drv.InfSection) + ShortenText(drv.InfSectionExt);
    }

    errLevel = L"9";
    // The friendly date is formed only when a driver date was read.
    if (!rec.DriverDate.empty()) rec.FriendlyDriverDate = FormatFriendlyDate(rec.DriverDate, 2);

    if (SameTextIgnoreCase(rec.ClassGUID, kSystemDevicesClassGUID))
      drvList.InsertFirst(rec);
    else
      drvList.Add(rec);
  }
  // Sent after the loop, also when it stopped early. An empty list is never sent, and anything not
  // sent is released on return.
  if (images) view.SetClassImageList(std::move(images));
}

}  // namespace zel
