#pragma once
// Test stand-in of the language store's interface, used until the store itself is in the build.
#include <functional>
#include <string>
#include <vector>

namespace zel::lang {

std::wstring Msg(const std::wstring& id);
std::wstring Text(const std::wstring& window, const std::wstring& item);
int ActiveLanguage();
bool SetActiveLanguage(int id);
int AddChangeHook(std::function<void()> hook);
void RemoveChangeHook(int handle);
struct TLanguageInfo {
  int Id;
  std::wstring Code;
  std::wstring Name;
};
const std::vector<TLanguageInfo>& Languages();

}  // namespace zel::lang
