#include "core/Constants.h"

#include "core/Resources.h"
#include "core/text/Convert.h"

namespace zel {

std::wstring DecodeBomText(const std::string& bytes) {
  size_t skip = 0;
  switch (DetectBom(bytes, &skip)) {
    case TTextBom::Utf8:
      return Utf8ToWide(bytes.substr(skip));
    case TTextBom::Utf16LE:
    case TTextBom::Utf16BE: {
      bool big = DetectBom(bytes, nullptr) == TTextBom::Utf16BE;
      std::wstring out;
      for (size_t i = skip; i + 1 < bytes.size(); i += 2) {
        unsigned char a = static_cast<unsigned char>(bytes[i]);
        unsigned char b = static_cast<unsigned char>(bytes[i + 1]);
        out += static_cast<wchar_t>(big ? (a << 8 | b) : (b << 8 | a));
      }
      return out;
    }
    case TTextBom::None:
      break;
  }
  return AnsiToWide(bytes);
}

void FillConstants(TSettings& s, const TIniText& ini) {
  struct TField {
    const wchar_t* Key;
    std::wstring TSettings::*Field;
  };
  static const TField kFields[] = {
      {L"API_HOST", &TSettings::ScanAPIHost},
      {L"API_HOST_DEV", &TSettings::ScanAPIHostDev},
      {L"API_URI", &TSettings::ScanAPIURI},
      {L"DRV_REQ_URI", &TSettings::DrvReqURI},
      {L"PROJ_URL", &TSettings::ProjURL},
      {L"PROJ_DOWN_URL", &TSettings::ProjDownURL},
      {L"UNZIPU", &TSettings::UnzipU},
      {L"RES_LIBRARY", &TSettings::ResLibrary},
      {L"SETTINGS_KEY", &TSettings::AppSettingsKey},
      {L"INST_32_UTIL", &TSettings::devput32util},
      {L"INST_64_UTIL", &TSettings::devput64util},
      {L"PH_SUPP_NUMBER1", &TSettings::PhSuppNumber},
      {L"DOWN_TOOL1_NAME", &TSettings::DTool1Name},
      {L"DOWN_TOOL1_GUID", &TSettings::DTool1GUID},
      {L"DOWN_TOOL1_URI", &TSettings::DTool1URI},
      {L"DOWN_TOOL2_NAME", &TSettings::DTool2Name},
      {L"DOWN_TOOL2_GUID", &TSettings::DTool2GUID},
      {L"DOWN_TOOL2_URI", &TSettings::DTool2URI},
      {L"DOWN_TOOL1_SIZE", &TSettings::DTool1Size},
      {L"DOWN_TOOL1_MD5", &TSettings::DTool1MD5},
      {L"DOWN_TOOL2_SIZE", &TSettings::DTool2Size},
      {L"DOWN_TOOL2_MD5", &TSettings::DTool2MD5},
  };
  for (const TField& f : kFields) s.*(f.Field) = ini.ReadString(L"main", f.Key);
}

void LoadConstantsText(TSettings& settings, const std::string& plainBytes) {
  TIniText ini;
  ini.Load(DecodeBomText(plainBytes));
  if (!ini.HasSection(L"main") || ini.ReadString(L"main", L"SETTINGS_KEY").empty())
    throw EProtectedResourceError(
        L"The program's constants cannot be read (no settings key). Please install the "
        L"program again.");
  FillConstants(settings, ini);
}

void LoadConstants(TSettings& settings, HMODULE module) {
  LoadConstantsText(settings, LoadProtectedResource(module, L"CONSTANTS"));
}

}  // namespace zel
