#include "cli/ConsoleScanView.h"

#include <windows.h>

#include <cwctype>
#include <map>

#include "cli/CliCommands.h"
#include "core/text/Convert.h"

namespace zel::cli {
namespace {

// English texts of the interface entries the scan shows.
const std::map<std::wstring, std::wstring> kTexts = {
    {L"strrsInitScan", L"Initializing scan"},
    {L"strrsSearchingDriver", L"Searching for drivers"},
    {L"strrsNeedInternet",
     L"The driver service cannot be reached. Check the Internet connection and try again."},
};

// One line typed on the console; empty at the end of input.
std::wstring ReadConsoleLine() {
  std::string line;
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  char c = 0;
  DWORD got = 0;
  while (ReadFile(in, &c, 1, &got, nullptr) && got == 1) {
    if (c == '\n') break;
    if (c != '\r') line.push_back(c);
  }
  return OemToWide(line);
}

}  // namespace

std::wstring TConsoleScanView::Text(const std::wstring& id) {
  auto it = kTexts.find(id);
  return it == kTexts.end() ? id : it->second;
}

void TConsoleScanView::EndClassLine() {
  if (!FOpenLine) return;
  Out(L"  " + FClass + L": " + std::to_wstring(FCount) + L"\r\n");
  FOpenLine = false;
}

void TConsoleScanView::ResetScanView(const std::wstring& status) { Out(status + L"\r\n"); }

void TConsoleScanView::AddClassRow(int, const std::wstring& className, const std::wstring&) {
  EndClassLine();
  FClass = className;
  FCount = 0;
  FOpenLine = true;
}

void TConsoleScanView::ShowScanProgress(int, int, bool showCount, int count) {
  if (showCount) FCount = count;
}

void TConsoleScanView::ShowStatusText(const std::wstring& text) {
  EndClassLine();
  Out(text + L"\r\n");
}

bool TConsoleScanView::AskRetry(const std::wstring& text) {
  EndClassLine();
  Err(text + L"\r\n");
  if (!FInteractive) return false;
  Err(L"[R]etry or [C]ancel? ");
  std::wstring answer = ReadConsoleLine();
  return !answer.empty() && std::towlower(answer[0]) == L'r';
}

void TConsoleScanView::OpenURL(const std::wstring& url) {
  // A console run shows the help page's address instead of opening a browser.
  SupportURL = url;
  Err(L"Help with connection problems: " + url + L"\r\n");
}

}  // namespace zel::cli
