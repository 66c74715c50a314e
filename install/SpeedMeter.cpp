#include "install/SpeedMeter.h"

#include <windows.h>

namespace zel {

bool TSpeedMeter::Update(int arcNum, int64_t bytes, uint32_t now) {
  // Each archive is measured from its own first bytes; so is a download the server started
  // over (it ignored the range). Else the first figure of an archive would be negative.
  if (arcNum != FArcNum || bytes < FLastBytes) {
    FArcNum = arcNum;
    FLastBytes = 0;
  }
  if (FLastBytes == 0) {
    FKBps = 0;
    FLastBytes = bytes;
    FLastTime = now;
    return true;
  }
  const uint32_t seconds = (now - FLastTime) / 1000;
  if (seconds == 0) return false;
  FKBps = (bytes - FLastBytes) / 1024.0 / seconds;
  FLastBytes = bytes;
  FLastTime = now;
  return true;
}

void TSpeedMeter::Reset() {
  FArcNum = 0;
  FLastBytes = 0;
  FLastTime = 0;
  FKBps = 0;
}

std::wstring SpeedNumberText(double kbps) {
  if (!(kbps > 0)) return L"0";
  const long tenths = static_cast<long>(kbps * 10 + 0.5);
  std::wstring num = std::to_wstring(tenths / 10);
  if (tenths % 10 != 0) {
    wchar_t sep[8] = L".";
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, sep, 8);
    num += sep + std::to_wstring(tenths % 10);
  }
  return num;
}

}  // namespace zel
