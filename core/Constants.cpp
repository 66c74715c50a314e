#include "core/Constants.h"

#include "core/IniText.h"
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

void FillConstants(TConstants& c, const TIniText& ini) {
  struct TField {
    const wchar_t* Key;
    std::wstring TConstants::*Field;
  };
  static const TField kFields[] = {
      {L"API_HOST", &TConstants::ScanAPIHost},
      {L"API_HOST_DEV", &TConstants::ScanAPIHostDev},
      {L"API_URI", &TConstants::ScanAPIURI},
      {L"DRV_REQ_URI", &TConstants::DrvReqURI},
      {L"PROJ_URL", &TConstants::ProjURL},
      {L"PROJ_DOWN_URL", &TConstants::ProjDownURL},
      {L"UNZIPU", &TConstants::UnzipU},
      {L"RES_LIBRARY", &TConstants::ResLibrary},
      {L"SETTINGS_KEY", &TConstants::AppSettingsKey},
      {L"INST_32_UTIL", &TConstants::devput32util},
      {L"INST_64_UTIL", &TConstants::devput64util},
      {L"PH_SUPP_NUMBER1", &TConstants::DefaultPhSuppNumber},
      {L"DOWN_TOOL1_NAME", &TConstants::DTool1Name},
      {L"DOWN_TOOL1_GUID", &TConstants::DTool1GUID},
      {L"DOWN_TOOL1_URI", &TConstants::DTool1URI},
      {L"DOWN_TOOL2_NAME", &TConstants::DTool2Name},
      {L"DOWN_TOOL2_GUID", &TConstants::DTool2GUID},
      {L"DOWN_TOOL2_URI", &TConstants::DTool2URI},
      {L"DOWN_TOOL1_SIZE", &TConstants::DTool1Size},
      {L"DOWN_TOOL1_MD5", &TConstants::DTool1MD5},
      {L"DOWN_TOOL2_SIZE", &TConstants::DTool2Size},
      {L"DOWN_TOOL2_MD5", &TConstants::DTool2MD5},
  };
  for (const TField& f : kFields) c.*(f.Field) = ini.ReadString(L"main", f.Key);
}

void LoadConstantsText(TConstants& constants, const std::string& plainBytes) {
  TIniText ini;
  ini.Load(DecodeBomText(plainBytes));
  if (!ini.HasSection(L"main") || ini.ReadString(L"main", L"SETTINGS_KEY").empty())
    throw EProtectedResourceError(
        L"The program's constants cannot be read (no settings key). Please install the "
        L"program again.");
  FillConstants(constants, ini);
}

void LoadConstants(TConstants& constants, void* module) {
  LoadConstantsText(constants, LoadProtectedResource(static_cast<HMODULE>(module), L"CONSTANTS"));
}

}  // namespace zel
