#pragma once
// The embedded constants: an enciphered INI text whose section [main] holds the service
// addresses, the settings key and a few names.
#include <windows.h>

#include <string>

#include "core/IniText.h"
#include "core/Settings.h"

namespace zel {

// Text of a file of ours: UTF-8 or UTF-16 after a byte-order mark, else the ANSI code page.
std::wstring DecodeBomText(const std::string& bytes);

// Fills the constant fields of the record from [main]; a missing key gives an empty field.
void FillConstants(TSettings& settings, const TIniText& ini);

// Loads deciphered constants. Raises EProtectedResourceError when the text has no [main]
// section or no settings key: deciphering with the wrong secret gives such noise.
void LoadConstantsText(TSettings& settings, const std::string& plainBytes);

// Reads, deciphers and loads the resource CONSTANTS of the module (the program when null).
void LoadConstants(TSettings& settings, HMODULE module = nullptr);

}  // namespace zel
