#pragma once
// The two request texts a client sends (scan and driver request), read strictly: every line,
// indentation, element order and CR LF must be where the client is meant to put them, and the
// first deviation is reported with its line, so that a client fault never passes unnoticed.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zel::refsvc {

enum class TRequestKind { Scan, DriverRequest };

struct TLastInstall {  // <liinfo>: the client's record of its last install for the device
  std::string RDate, ADate, Rank, ICode, IMsg;
};

struct TRequestDevice {
  int Id = 0;
  std::string DevUid, ClassGuid, HardwareIds, CompatibleIds, Date, Version, InfFile, InfSection,
      DevName, VendorName, ClassName, InstRankInt, InstRankHex;
  std::optional<TLastInstall> LastInstall;
  std::string InstalledRow;  // <tinst>, present exactly when LastInstall is
};

struct TRequest {
  TRequestKind Kind = TRequestKind::Scan;
  std::vector<std::pair<std::string, std::string>> Header;  // tag -> value, in order
  bool ClientDebug = false;
  std::vector<TRequestDevice> Devices;
  std::optional<std::vector<std::string>> InstallReport;           // <instrepex> lines
  std::vector<std::pair<std::string, std::string>> DriverRequest;  // <drvreqdata> children

  // Value of a header element; empty when absent.
  std::string HeaderValue(const std::string& tag) const;
};

struct TParseResult {
  bool Ok = false;
  std::string Error;  // "line N: ..." naming the fault
  TRequest Request;
};

TParseResult ParseRequest(const std::string& text, TRequestKind kind);

// Hardware or compatible ids as the client joins them (", " between ids).
std::vector<std::string> SplitIdList(const std::string& joined);

}  // namespace zel::refsvc
