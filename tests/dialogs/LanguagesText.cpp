/*
 * Loads the translations embedded in the test program into the language store and makes English
 * (US) active.
 */
#include "tests/dialogs/LanguagesText.h"

#include <windows.h>

#include <string>

#include "ui/lang/Lang.h"

namespace zel::test {

bool LoadBuiltLanguages() {
  HMODULE module = GetModuleHandleW(nullptr);
  // Type 10 is RT_RCDATA.
  HRSRC info = FindResourceW(module, L"ZEL_LANGUAGES_TEXT", MAKEINTRESOURCEW(10));
  HGLOBAL data = info ? LoadResource(module, info) : nullptr;
  const char* bytes = data ? static_cast<const char*>(LockResource(data)) : nullptr;
  if (!bytes) return false;
  // The length comes from SizeofResource because the data carries no terminator.
  lang::LoadLangText(std::string(bytes, SizeofResource(module, info)));
  lang::SetActiveLanguage(1);
  return true;
}

}  // namespace zel::test
