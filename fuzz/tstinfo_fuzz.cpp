// The TSTInfo of a catalog's timestamp token: read or refused, and what is read is a real date.
#include <cstdint>
#include <cstdlib>

#include "core/formats/TimeStampInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zel::TTimeStampInfo info;
  if (zel::ParseTimeStampInfo(data, size, info)) {
    if (info.Month < 1 || info.Month > 12 || info.Day < 1 || info.Day > 31 || info.Hour > 23 ||
        info.Minute > 59 || info.Second > 60 || info.Imprint.empty() || info.HashOid.empty())
      std::abort();
  }
  return 0;
}
