/*
 * Gives tests an independent view of the fixture machine. ReadManifest reads one device per
 * tab-separated line of the file named by ZEL_FIXTURE_MANIFEST. RawDeviceWalk and TRawDeviceSet
 * enumerate present devices through SetupAPI directly. TRawDeviceSet owns the device list handle
 * and releases it when destroyed.
 */
#include "tests/devices/FixtureMachine.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/text/Convert.h"
#include "tests/support/TestSupport.h"

namespace zel::test {

std::vector<TManifestDevice> ReadManifest() {
  std::vector<TManifestDevice> out;
  std::wstring path = EnvPath(L"ZEL_FIXTURE_MANIFEST");
  if (path.empty()) return out;
  std::istringstream in(ReadFileBytes(path));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream cols(line);
    std::string id, guid, hwids;
    // The third column takes the rest of the line, so any further tabs stay inside the hardware
    // ids. A line with fewer columns leaves the missing ones empty but still adds a record.
    std::getline(cols, id, '\t');
    std::getline(cols, guid, '\t');
    std::getline(cols, hwids);
    out.push_back({Utf8ToWide(id), Utf8ToWide(guid), Utf8ToWide(hwids)});
  }
  return out;
}

static std::wstring GuidText(const GUID& g) {
  wchar_t b[40];
  // A braced GUID is 38 characters, so with its terminator it fits the 40-character buffer.
  std::swprintf(b, 40, L"{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return b;
}

TRawDeviceSet::TRawDeviceSet()
    : FSet(SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES)) {}

TRawDeviceSet::~TRawDeviceSet() {
  if (FSet != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(FSet);
}

bool TRawDeviceSet::Find(const std::wstring& instanceId, SP_DEVINFO_DATA& data) const {
  for (DWORD i = 0;; ++i) {
    // The enumeration call needs cbSize set on each call; the loop ends with false once
    // SetupDiEnumDeviceInfo reports no device at index i.
    data = {};
    data.cbSize = sizeof data;
    if (!SetupDiEnumDeviceInfo(FSet, i, &data)) return false;
    wchar_t id[512];
    if (SetupDiGetDeviceInstanceIdW(FSet, &data, id, 512, nullptr) && instanceId == id) return true;
  }
}

std::vector<TRawDevice> RawDeviceWalk() {
  std::vector<TRawDevice> out;
  TRawDeviceSet set;
  SP_DEVINFO_DATA data;
  for (DWORD i = 0;; ++i) {
    data = {};
    data.cbSize = sizeof data;
    if (!SetupDiEnumDeviceInfo(set.Get(), i, &data)) break;
    // Zeroed so a device whose id cannot be read is listed with an empty id.
    wchar_t id[512] = {};
    SetupDiGetDeviceInstanceIdW(set.Get(), &data, id, 512, nullptr);
    out.push_back({id, GuidText(data.ClassGuid)});
  }
  return out;
}

}  // namespace zel::test
