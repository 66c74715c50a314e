#pragma once
// The command line of zel-refservice.
#include <string>

#include "Service.h"

namespace zel::refsvc {

// Fills options from "--name value" pairs. False with error set on an unknown option, a missing
// value, a number out of its range or with anything after its digits, or a missing required
// option (--key, --catalog, --state).
bool ParseOptions(int argc, const char* const* argv, TServiceOptions& options, std::string& error);

extern const char* const kUsage;

}  // namespace zel::refsvc
