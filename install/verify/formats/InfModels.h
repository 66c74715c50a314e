#pragma once
// Which devices an INF is for on this system: the models sections its [Manufacturer] lines
// name, decorated by architecture and version, chosen as Windows chooses them. Pure C++, fuzzed.
#include <string>
#include <vector>

#include "install/backup/formats/InfText.h"

namespace zel {

// The system the INF is judged for.
struct TInfTarget {
  std::wstring Arch = L"x86";  // "x86", "amd64", "arm64", "ia64" (InfPlatformOf)
  unsigned Major = 5, Minor = 1, Build = 2600;
  unsigned ProductType = 1;  // 1 workstation, 2 domain controller, 3 server
};

// The models section a manufacturer line chooses on target ("Models.NTamd64.10.0"), empty when
// none applies. value is the line's value: "Models[,decoration...]".
//
// A decoration applies when its architecture is the target's (or "NT" alone, any), its version
// and build are not above the target's and its product type, when given, is the target's. Of
// those the highest version wins, then a named architecture over "NT" alone. None applies: the
// undecorated section on x86, nothing elsewhere (64-bit Windows never reads it).
std::wstring ChooseModelsSection(const std::wstring& value, const TInfTarget& target);

// Every hardware and compatible id the chosen models sections of all manufacturers list, in
// file order, each once (letter case ignored).
std::vector<std::wstring> InfDeviceIds(const TInfText& inf, const TInfTarget& target);

// True when ids (the INF's) holds id, letter case ignored.
bool HasDeviceId(const std::vector<std::wstring>& ids, const std::wstring& id);

// Splits a comma-separated INF value into trimmed, unquoted parts, an inline comment removed.
std::vector<std::wstring> InfValueParts(const std::wstring& value);

}  // namespace zel
