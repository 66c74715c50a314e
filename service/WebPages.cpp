#include "service/WebPages.h"

#include <windows.h>
#include <shellapi.h>

#include "core/text/Convert.h"
#include "service/formats/Base64.h"

namespace zel {

std::wstring InternetProblemPageURL(const TApiUrlInputs& in, int errorCode, bool firstRun,
                                    const std::wstring& errorText) {
  return InternetProblemURL(in, errorCode, firstRun, Base64Encode(WideToAnsi(errorText)));
}

bool OpenWebPage(const std::wstring& url) {
  HINSTANCE rc = ShellExecuteW(nullptr, nullptr, url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(rc) > 32;
}

}  // namespace zel
