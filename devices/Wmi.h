#pragma once
// WMI queries of the local machine's root\cimv2, one result row per object.
#include <memory>
#include <string>
#include <vector>

namespace zel {

class TWmiQuery {
 public:
  virtual ~TWmiQuery() = default;
  // Runs a WQL query and reads the named properties of every object, as trimmed text (an
  // absent value gives empty text). Raises when the query or any property read fails.
  virtual std::vector<std::vector<std::wstring>> Select(const std::wstring& wql,
                                                        const std::vector<std::wstring>& props) = 0;
};

// Connects to root\cimv2 with impersonation. Null when WMI cannot be reached at all (the
// reason goes to the debug log): callers then take their fallback values.
std::unique_ptr<TWmiQuery> ConnectWmi();

}  // namespace zel
