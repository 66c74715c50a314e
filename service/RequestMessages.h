#pragma once
// The machine-side pieces of the request texts: phone-support image digests, screen scale,
// install report and the request date.
#include <optional>
#include <string>
#include <vector>

namespace zel {

// "<phsuppmd5list>" + "#" digest for phsp1.png and phsp2.png of tmpDir, each when it exists,
// + "</phsuppmd5list>\r\n".
std::wstring BuildPhSuppMD5List(const std::wstring& tmpDir);
// The whole screen's vertical pixels per logical inch as a scale in percent.
int ScreenScale();
// The lines of the install report file (ANSI code page) when it exists; empty when it cannot
// be read.
std::optional<std::vector<std::wstring>> ReadInstallReport(const std::wstring& file);
// Local now as "yyyy-mm-dd hh:nn:ss", ":" being the user's time separator.
std::wstring LocalReqDate();

}  // namespace zel
