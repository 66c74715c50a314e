#pragma once
// Registry properties of one member of a device information set, as numbers, GUIDs and text.
// Set the set handle once, copy each member's data in, then read. A property the device does
// not have gives empty text, 0, a zero GUID or false; nothing is raised. Needs the setup API
// bound (SetupApi.h); unbound, every read gives the empty result.
#include <windows.h>
// needs the Windows types declared first
#include <setupapi.h>

#include <string>

namespace zel {

class TDeviceHelper {
 public:
  TDeviceHelper();
  virtual ~TDeviceHelper() = default;

  const SP_DEVINFO_DATA& DeviceInfoData() const { return FDeviceInfoData; }
  void SetDeviceInfoData(const SP_DEVINFO_DATA& data) { FDeviceInfoData = data; }
  HDEVINFO DeviceListHandle() const { return FDeviceListHandle; }
  void SetDeviceListHandle(HDEVINFO h) { FDeviceListHandle = h; }

  virtual bool GetBinaryProperty(DWORD code, void* buffer, DWORD size);
  virtual DWORD GetDWORDProperty(DWORD code);
  virtual void GetGUIDProperty(DWORD code, GUID& guid);
  // Single text cut at its first zero; multi-text joined by ", "; other types give empty text.
  virtual void GetStringProperty(DWORD code, std::wstring& text);
  virtual void GetRemovalPolicyText(DWORD code, std::wstring& text);

  DWORD Address() { return GetDWORDProperty(SPDRP_ADDRESS); }
  GUID BusTypeGUID() { return Guid(SPDRP_BUSTYPEGUID); }
  DWORD BusNumber() { return GetDWORDProperty(SPDRP_BUSNUMBER); }
  GUID ClassGUID() { return Guid(SPDRP_CLASSGUID); }
  std::wstring CompatibleIDS() { return Text(SPDRP_COMPATIBLEIDS); }
  std::wstring DeviceClassName() { return Text(SPDRP_CLASS); }
  std::wstring DriverName() { return Text(SPDRP_DRIVER); }
  std::wstring Description() { return Text(SPDRP_DEVICEDESC); }
  std::wstring Enumerator() { return Text(SPDRP_ENUMERATOR_NAME); }
  std::wstring FriendlyName() { return Text(SPDRP_FRIENDLYNAME); }
  std::wstring HardwareID() { return Text(SPDRP_HARDWAREID); }
  std::wstring Service() { return Text(SPDRP_SERVICE); }
  std::wstring Location() { return Text(SPDRP_LOCATION_INFORMATION); }
  std::wstring LowerFilters() { return Text(SPDRP_LOWERFILTERS); }
  std::wstring Manufacturer() { return Text(SPDRP_MFG); }
  std::wstring PhisicalDriverName() { return Text(SPDRP_PHYSICAL_DEVICE_OBJECT_NAME); }
  std::wstring RemovalPolicy() { return Policy(SPDRP_REMOVAL_POLICY); }
  std::wstring RemovalPolicyHWDefault() { return Policy(SPDRP_REMOVAL_POLICY_HW_DEFAULT); }
  std::wstring RemovalPolicyOverride() { return Policy(SPDRP_REMOVAL_POLICY_OVERRIDE); }
  DWORD UINumber() { return GetDWORDProperty(SPDRP_UI_NUMBER); }
  std::wstring UINumberDecription() { return Text(SPDRP_UI_NUMBER_DESC_FORMAT); }
  std::wstring UpperFilters() { return Text(SPDRP_UPPERFILTERS); }

  std::wstring Capabilities();
  std::wstring ConfigFlags();
  std::wstring PowerData();
  std::wstring InstallState();
  std::wstring LegacyBusType();
  std::wstring Characteristics();
  // The setup API's description of a class; without an argument, of this member's class.
  std::wstring DeviceClassDescription(const GUID& classGuid);
  std::wstring DeviceClassDescription();

 private:
  std::wstring Text(DWORD code) {
    std::wstring t;
    GetStringProperty(code, t);
    return t;
  }
  std::wstring Policy(DWORD code) {
    std::wstring t;
    GetRemovalPolicyText(code, t);
    return t;
  }
  GUID Guid(DWORD code) {
    GUID g;
    GetGUIDProperty(code, g);
    return g;
  }

  SP_DEVINFO_DATA FDeviceInfoData;
  HDEVINFO FDeviceListHandle = INVALID_HANDLE_VALUE;
};

// Braced upper-case text of a GUID, as the inventory keys classes.
std::wstring GuidToText(const GUID& guid);
// Reads "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" in either letter case; false otherwise.
bool TextToGuid(const std::wstring& text, GUID& guid);

}  // namespace zel
