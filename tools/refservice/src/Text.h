#pragma once
// Small text helpers shared by the service's readers (HTTP heads, INF files, the faults file).
#include <string>

namespace zel::refsvc {

// ASCII lower case.
std::string Lower(std::string s);
// Without leading and trailing blanks, tabs, CR and LF.
std::string Trim(const std::string& s);

}  // namespace zel::refsvc
