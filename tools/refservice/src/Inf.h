#pragma once
// What the catalog needs from a driver INF: [Version] DriverVer, Provider and Class, and the
// hardware and compatible ids listed by the model sections that [Manufacturer] names.
#include <string>
#include <vector>

namespace zel::refsvc {

struct TInfInfo {
  std::string Date;     // yyyy-mm-dd, from DriverVer's mm/dd/yyyy
  std::string Version;  // the part of DriverVer after the comma
  std::string Provider;
  std::string ClassName;
  std::vector<std::string> Ids;  // in the order the models list them, each once
};

// Bytes as they are on disk: UTF-16LE with its byte-order mark, UTF-8, or an 8-bit code page
// (read as Latin-1). Throws std::runtime_error when DriverVer is missing or malformed.
TInfInfo ReadInf(const std::string& bytes);

}  // namespace zel::refsvc
