#pragma once
// Pages of the project web site, opened in the user's browser.
#include <string>

#include "service/formats/ApiUrl.h"

namespace zel {

// The internet-problem page for a failed post: the error text goes in the system's ANSI code
// page, Base64-encoded (no line breaks) and URL-encoded.
std::wstring InternetProblemPageURL(const TApiUrlInputs& in, int errorCode, bool firstRun,
                                    const std::wstring& errorText);
// ShellExecuteW with no verb: the user's default browser. False when it could not be started.
bool OpenWebPage(const std::wstring& url);

}  // namespace zel
