#pragma once
// Pure pieces of the machine facts: the WMI rules, the disk descriptor, serial decoding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "devices/SysInfo.h"

namespace zel {

class TWmiQuery;

// The five WMI queries over a connection; a null connection gives every fallback.
void QueryWMIFacts(TSysInfo& info, TWmiQuery* wmi);

// Model and raw serial from a STORAGE_DEVICE_DESCRIPTOR of size bytes. An offset of 0, or one
// outside the data, gives empty text. False when the data is too short to be a descriptor.
bool ParseStorageDescriptor(const unsigned char* data, size_t size, std::string& model,
                            std::string& rawSerial);

// Half to even, as the memory figures round.
uint32_t RoundHalfEven(double value);

}  // namespace zel
