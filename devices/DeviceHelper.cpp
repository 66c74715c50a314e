/*
 * TDeviceHelper reads registry properties of the member set by SetDeviceInfoData, in the set given
 * by SetDeviceListHandle, through the bound setup API. When the call is unbound or fails, each
 * read gives its empty result. Number and binary reads use the ANSI call, text reads the wide one.
 * Codes become text through the DevText helpers. GUID text conversion in both directions is here
 * too.
 */
#include "devices/DeviceHelper.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

#include "devices/DevText.h"
#include "devices/SetupApi.h"

namespace zel {

TDeviceHelper::TDeviceHelper() {
  // Zeroed, with cbSize set as the setup API requires before the data is used.
  std::memset(&FDeviceInfoData, 0, sizeof FDeviceInfoData);
  FDeviceInfoData.cbSize = sizeof FDeviceInfoData;
}

bool TDeviceHelper::GetBinaryProperty(DWORD code, void* buffer, DWORD size) {
  auto read = SetupApi().GetDeviceRegistryPropertyA;
  if (!read) return false;
  DWORD type = REG_BINARY;
  return read(FDeviceListHandle, &FDeviceInfoData, code, &type, static_cast<BYTE*>(buffer), size,
              nullptr) != FALSE;
}

// 0 is returned both for a failed read and for a real zero; callers cannot tell the two apart.
DWORD TDeviceHelper::GetDWORDProperty(DWORD code) {
  auto read = SetupApi().GetDeviceRegistryPropertyA;
  if (!read) return 0;
  DWORD type = REG_DWORD, value = 0;
  if (!read(FDeviceListHandle, &FDeviceInfoData, code, &type, reinterpret_cast<BYTE*>(&value),
            sizeof value, nullptr))
    return 0;
  return value;
}

// Tries the text form first. Text that is not a braced GUID gives a zero GUID, and only a missing
// text leads to the binary read. That read first asks for the size with no buffer, which must fail
// with ERROR_INSUFFICIENT_BUFFER.
void TDeviceHelper::GetGUIDProperty(DWORD code, GUID& guid) {
  std::memset(&guid, 0, sizeof guid);
  std::wstring text;
  GetStringProperty(code, text);
  if (!text.empty()) {
    if (!TextToGuid(text, guid)) std::memset(&guid, 0, sizeof guid);
    return;
  }
  auto read = SetupApi().GetDeviceRegistryPropertyA;
  if (!read) return;
  DWORD type = REG_BINARY, required = 0;
  if (read(FDeviceListHandle, &FDeviceInfoData, code, &type, nullptr, 0, &required) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER || required == 0)
    return;
  // Read whatever size the system reports, then keep at most the 16 bytes of a GUID.
  std::vector<BYTE> raw(required);
  if (!read(FDeviceListHandle, &FDeviceInfoData, code, &type, raw.data(), required, &required))
    return;
  // At most the 16 bytes of a GUID; a shorter value leaves the rest zero from the clear above.
  std::memcpy(&guid, raw.data(),
              std::min<size_t>(sizeof guid, std::min<size_t>(raw.size(), required)));
}

void TDeviceHelper::GetStringProperty(DWORD code, std::wstring& text) {
  text.clear();
  auto read = SetupApi().GetDeviceRegistryPropertyW;
  if (!read) return;
  DWORD type = REG_SZ, required = 0;
  // Most texts fit a small buffer: one call each (under Wine each is a round trip to the
  // server, and the inventory reads several per device). A longer one is sized and read again.
  wchar_t local[512];
  // The last element is kept as a zero, and the size passed leaves it out: 1022 bytes, 511
  // characters.
  local[511] = 0;
  BOOL ok = read(FDeviceListHandle, &FDeviceInfoData, code, &type, reinterpret_cast<BYTE*>(local),
                 sizeof local - sizeof(wchar_t), &required);
  // Checked before success, so a value of any other type gives empty text even when it was read.
  if (type != REG_SZ && type != REG_MULTI_SZ) return;
  if (ok) {
    // required is in bytes. Example: 20 bytes give 10 characters, and wcsnlen then cuts at the
    // first zero.
    const size_t chars = std::min<size_t>(required / sizeof(wchar_t), 511);
    if (type == REG_SZ)
      text.assign(local, wcsnlen(local, chars));
    else
      text = JoinMultiSz(local, chars);
    return;
  }
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || required == 0) return;
  // The size may grow between the calls (a device being reconfigured): retry with the new one.
  std::vector<wchar_t> buf;
  // Up to three tries, each sized from the latest required plus a spare zero. Example: 2000 bytes
  // give a 1001-character buffer and pass 2000 bytes.
  for (int attempt = 0; attempt < 3; ++attempt) {
    buf.assign(required / sizeof(wchar_t) + 1, 0);
    DWORD bytes = static_cast<DWORD>((buf.size() - 1) * sizeof(wchar_t));
    if (read(FDeviceListHandle, &FDeviceInfoData, code, &type, reinterpret_cast<BYTE*>(buf.data()),
             bytes, &required))
      break;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return;
    // A third short-buffer failure gives empty text.
    if (attempt == 2) return;
  }
  size_t chars = std::min<size_t>(required / sizeof(wchar_t), buf.size() - 1);
  if (type == REG_SZ)
    text.assign(buf.data(), wcsnlen(buf.data(), chars));
  else if (type == REG_MULTI_SZ)
    text = JoinMultiSz(buf.data(), chars);
}

void TDeviceHelper::GetRemovalPolicyText(DWORD code, std::wstring& text) {
  // A failed read gives 0, which turns into empty text.
  text = RemovalPolicyText(GetDWORDProperty(code));
}

std::wstring TDeviceHelper::Capabilities() {
  return CapabilitiesText(GetDWORDProperty(SPDRP_CAPABILITIES));
}

std::wstring TDeviceHelper::ConfigFlags() {
  return ConfigFlagsText(GetDWORDProperty(SPDRP_CONFIGFLAGS));
}

std::wstring TDeviceHelper::PowerData() {
  // CM_POWER_DATA: size, current state, then the capability word.
  DWORD data[14] = {};
  // A failed read gives empty text, including a value larger than the 56-byte buffer.
  if (!GetBinaryProperty(SPDRP_DEVICE_POWER_DATA, data, sizeof data)) return L"";
  return PowerCapabilitiesText(data[2]);
}

std::wstring TDeviceHelper::InstallState() {
  return InstallStateText(GetDWORDProperty(SPDRP_INSTALL_STATE));
}

std::wstring TDeviceHelper::LegacyBusType() {
  // Read as signed, so 0xFFFFFFFF becomes -1, "InterfaceTypeUndefined"; a failed read gives 0,
  // "Internal".
  return LegacyBusTypeText(static_cast<int32_t>(GetDWORDProperty(SPDRP_LEGACYBUSTYPE)));
}

std::wstring TDeviceHelper::Characteristics() { return L""; }

// Tries 256 characters, then once more with required plus one after a short-buffer failure. The
// result is cut at its first zero.
std::wstring TDeviceHelper::DeviceClassDescription(const GUID& classGuid) {
  auto describe = SetupApi().GetClassDescriptionW;
  if (!describe) return L"";
  DWORD required = 0;
  std::vector<wchar_t> buf(256, 0);
  if (!describe(&classGuid, buf.data(), static_cast<DWORD>(buf.size()), &required)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || required == 0) return L"";
    buf.assign(required + 1, 0);
    if (!describe(&classGuid, buf.data(), static_cast<DWORD>(buf.size()), &required)) return L"";
  }
  return std::wstring(buf.data(), wcsnlen(buf.data(), buf.size()));
}

// A member without a class GUID property asks for the description of the zero GUID.
std::wstring TDeviceHelper::DeviceClassDescription() { return DeviceClassDescription(ClassGUID()); }

std::wstring GuidToText(const GUID& g) {
  // 38 characters plus the zero fit 40. Data4 prints as two bytes, a dash, then six bytes.
  wchar_t b[40];
  std::swprintf(b, 40, L"{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return b;
}

bool TextToGuid(const std::wstring& text, GUID& guid) {
  // Braces at positions 0 and 37 and dashes at 9, 14, 19 and 24. Data1 is read from 1 to 8, Data2
  // from 10, Data3 from 15, and the Data4 pairs from 20, 22 and 25 to 35.
  if (text.size() != 38 || text.front() != L'{' || text.back() != L'}') return false;
  auto hex = [&](size_t pos, size_t len, unsigned long& out) {
    out = 0;
    for (size_t i = pos; i < pos + len; ++i) {
      wchar_t c = text[i];
      int v = c >= L'0' && c <= L'9'   ? c - L'0'
              : c >= L'a' && c <= L'f' ? c - L'a' + 10
              : c >= L'A' && c <= L'F' ? c - L'A' + 10
                                       : -1;
      if (v < 0) return false;
      out = out * 16 + static_cast<unsigned long>(v);
    }
    return true;
  };
  if (text[9] != L'-' || text[14] != L'-' || text[19] != L'-' || text[24] != L'-') return false;
  unsigned long v;
  GUID g;
  if (!hex(1, 8, v)) return false;
  g.Data1 = v;
  if (!hex(10, 4, v)) return false;
  g.Data2 = static_cast<unsigned short>(v);
  if (!hex(15, 4, v)) return false;
  g.Data3 = static_cast<unsigned short>(v);
  const size_t pos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!hex(pos[i], 2, v)) return false;
    g.Data4[i] = static_cast<unsigned char>(v);
  }
  // Written only after every field has been read, so any failure leaves the caller's GUID as it
  // was.
  guid = g;
  return true;
}

}  // namespace zel
