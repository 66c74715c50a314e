#include "core/SettingsText.h"

#include <cstring>

namespace zel {

TPartnerText SplitPartnerText(const std::wstring& content) {
  size_t b = 0;
  size_t e = content.size();
  while (b < e && content[b] <= L' ') ++b;
  while (e > b && content[e - 1] <= L' ') --e;
  std::wstring text = content.substr(b, e - b);
  size_t sep = text.find(L"###");
  if (sep == std::wstring::npos) return {};
  return {text.substr(0, sep), text.substr(sep + 3)};
}

std::wstring RunEntryCommand(const std::wstring& appExe) {
  return L"\"" + appExe + L"\" /ot /as /ss";
}

std::array<uint8_t, 8> DateTimeToBytes(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  std::array<uint8_t, 8> out{};
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
  return out;
}

double DateTimeFromBytes(const std::array<uint8_t, 8>& bytes) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  double value = 0;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

}  // namespace zel
