// The resource names of the installer helpers, compiled beside the resource script that carries
// them. WriteHelpers asks for these names, so a program that links the install engine without
// the helpers' resources fails to link instead of failing its first install with "resource name
// not found".
#include "install/HelperRun.h"

namespace zel {

const wchar_t kHelper32Resource[] = L"devput32";
const wchar_t kHelper64Resource[] = L"devput64";

}  // namespace zel
