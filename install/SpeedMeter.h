#pragma once
// The download speed of the install window: the average over the last interval of at least one
// whole second, so the figure changes at most once a second.
#include <cstdint>
#include <string>

namespace zel {

class TSpeedMeter {
 public:
  // One progress report of a download: the archive's number, the bytes received so far (a
  // resumed part included) and the tick count in milliseconds. True when the figure changed;
  // KBps() holds it then.
  bool Update(int arcNum, int64_t bytes, uint32_t now);
  double KBps() const { return FKBps; }
  // A new run: the next report starts the measurement again.
  void Reset();

 private:
  int FArcNum = 0;
  int64_t FLastBytes = 0;
  uint32_t FLastTime = 0;
  double FKBps = 0;
};

// A speed as the window shows it: rounded to one decimal, none when it is 0, with the user's
// decimal separator.
std::wstring SpeedNumberText(double kbps);

}  // namespace zel
