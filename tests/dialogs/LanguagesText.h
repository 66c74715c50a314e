#pragma once
// Loads the built translations (embedded as ZEL_LANGUAGES_TEXT) into the language store.
namespace zel::test {
// Loads them and makes English (US) active; false when the resource is missing.
bool LoadBuiltLanguages();
}  // namespace zel::test
