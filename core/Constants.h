#pragma once
// The embedded constants: an enciphered INI text whose section [main] holds the service
// addresses, the settings key and a few names. What the build embeds is only ever read from
// there, never stored. Pure C++ apart from LoadConstants.
#include <string>

namespace zel {

class TIniText;

struct TConstants {
  std::wstring ScanAPIHost;
  std::wstring ScanAPIHostDev;
  std::wstring ScanAPIURI;
  std::wstring DrvReqURI;
  std::wstring ProjURL;
  std::wstring ProjDownURL;
  std::wstring UnzipU;
  std::wstring ResLibrary;
  std::wstring AppSettingsKey;  // under HKEY_CURRENT_USER
  std::wstring devput32util;
  std::wstring devput64util;
  // The phone-support number until the service sends one (TCounters::PhSuppNumber).
  std::wstring DefaultPhSuppNumber;
  std::wstring DTool1Name;
  std::wstring DTool1GUID;
  std::wstring DTool1URI;
  std::wstring DTool2Name;
  std::wstring DTool2GUID;
  std::wstring DTool2URI;
  // The partner tools' installers as the service serves them: size in bytes (decimal) and MD5
  // (32 hexadecimal digits). A download that differs from them is never started.
  std::wstring DTool1Size;
  std::wstring DTool1MD5;
  std::wstring DTool2Size;
  std::wstring DTool2MD5;
};

// Text of a file of ours: UTF-8 or UTF-16 after a byte-order mark, else the ANSI code page.
std::wstring DecodeBomText(const std::string& bytes);

// Fills every field from [main]; a missing key gives an empty field.
void FillConstants(TConstants& constants, const TIniText& ini);

// Loads deciphered constants. Raises EProtectedResourceError when the text has no [main]
// section or no settings key: deciphering with the wrong secret gives such noise.
void LoadConstantsText(TConstants& constants, const std::string& plainBytes);

// Reads, deciphers and loads the resource CONSTANTS of the module (an HMODULE; the program
// when null).
void LoadConstants(TConstants& constants, void* module = nullptr);

}  // namespace zel
