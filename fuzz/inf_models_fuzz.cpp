// The INF's models for a system and its DriverVer come from driver packages: choosing them
// must hold on any text, on every system the program runs on.
#include <cstddef>
#include <cstdint>
#include <string>

#include "install/backup/formats/InfText.h"
#include "install/verify/formats/DriverVer.h"
#include "install/verify/formats/InfModels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zel;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TInfText inf(InfBytesToText(bytes));
  static const TInfTarget kTargets[] = {
      {L"x86", 5, 1, 2600, 1}, {L"amd64", 6, 1, 7601, 1}, {L"amd64", 10, 0, 16299, 3},
      {L"arm64", 10, 0, 22631, 1}};
  for (const TInfTarget& t : kTargets) {
    for (const std::wstring& id : InfDeviceIds(inf, t)) HasDeviceId({L"PCI\\X"}, id);
    if (const TInfSection* mfg = inf.Section(L"Manufacturer"))
      for (const TInfLine& l : mfg->Lines) ChooseModelsSection(l.Value, t);
  }
  TDriverVer v, w;
  if (ParseInfDriverVer(inf.Value(L"Version", L"DriverVer"), v)) {
    ParseInfDriverVer(L"01/01/2020,1.2.3.4", w);
    v.Compare(w);
  }
  return 0;
}
