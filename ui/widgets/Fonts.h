#pragma once
// The interface fonts on Windows XP, which lacks them: written from the program's resources to
// the private temporary folder, added to the system font table for the session and removed at
// exit. Other Windows versions have the interface font and get nothing.
#include <string>

namespace zel::ui {

// The family the embedded font files carry.
constexpr const wchar_t* kEmbeddedFontFamily = L"Open Sans";

// On "Windows XP" only: writes "segoeui" and "segoeuib" as pTmpDir\Fonts\<name>.ttf when
// missing, then adds both to the font table and tells every top-level window. Returns the
// interface font family to use: the embedded family once installed, else "Segoe UI".
std::wstring InstallFonts(const std::wstring& windowsProductName, const std::wstring& pTmpDir);
// On "Windows XP" only: removes the two files from the font table and tells every window.
// True when both were removed.
bool RemoveFonts(const std::wstring& windowsProductName, const std::wstring& pTmpDir);

// The Windows face of that interface language ("ja", "ko", "cn") for the running version,
// taken by the interface and by typed text while the language is active: the interface font
// has no Japanese, Korean or Chinese letters, and on Windows XP nothing links it to a font that
// has them. Empty for every other language.
std::wstring InputFontForLanguage(const std::wstring& code, bool vistaOrLater);

}  // namespace zel::ui
