#pragma once
// The floor of the inventory benchmarks: the bare SetupAPI walk with the same registry reads as
// the inventory, fixed buffers and no lists.
#include <vector>

namespace zel::bench {

// The performance counter in seconds.
double Seconds();
// The middle of the times of several passes: a burst of other work on a shared machine moves
// it less than the mean.
double Median(std::vector<double> times);

// Walks every present device once; returns the number of devices.
int FloorPass();

}  // namespace zel::bench
