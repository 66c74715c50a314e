#pragma once
// The device fixture as the tests see it: the generator's manifest and a raw SetupAPI walk of
// the prefix, independent of the inventory code under test.
#include <windows.h>
// needs the Windows types declared first
#include <setupapi.h>

#include <map>
#include <string>
#include <vector>

namespace zel::test {

struct TManifestDevice {
  std::wstring InstanceId, ClassGuid, HardwareIds;
};

// build/fixture/devices.tsv (ZEL_FIXTURE_MANIFEST); empty when the variable is not set.
std::vector<TManifestDevice> ReadManifest();

struct TRawDevice {
  std::wstring InstanceId, ClassGuid;
};
// Every present device in SetupAPI's order, class GUIDs as braced upper-case text.
std::vector<TRawDevice> RawDeviceWalk();

// Opens the set of all devices and finds one member by its instance id.
class TRawDeviceSet {
 public:
  TRawDeviceSet();
  ~TRawDeviceSet();
  TRawDeviceSet(const TRawDeviceSet&) = delete;
  TRawDeviceSet& operator=(const TRawDeviceSet&) = delete;
  HDEVINFO Get() const { return FSet; }
  bool Find(const std::wstring& instanceId, SP_DEVINFO_DATA& data) const;

 private:
  HDEVINFO FSet;
};

}  // namespace zel::test
