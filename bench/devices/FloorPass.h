#pragma once
// The floor of the inventory benchmarks: the bare SetupAPI walk with the same registry reads as
// the inventory, fixed buffers and no lists.
namespace zel::bench {

// Walks every present device once; returns the number of devices.
int FloorPass();

}  // namespace zel::bench
