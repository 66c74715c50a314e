#include "core/win/Registry.h"

#include <utility>

#include "core/win/LiveCount.h"

namespace zel {

TRegKey::TRegKey(TRegKey&& other) noexcept
    : FKey(std::exchange(other.FKey, nullptr)), FLastError(other.FLastError) {}

TRegKey& TRegKey::operator=(TRegKey&& other) noexcept {
  if (this != &other) {
    Close();
    FKey = std::exchange(other.FKey, nullptr);
    FLastError = other.FLastError;
  }
  return *this;
}

bool TRegKey::Done(LONG rc) {
  FLastError = rc;
  return rc == ERROR_SUCCESS;
}

bool TRegKey::Create(HKEY root, const std::wstring& path) {
  Close();
  HKEY key = nullptr;
  if (!Done(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                            nullptr)))
    return false;
  FKey = key;
  LiveAdd(TLiveKind::RegKey);
  return true;
}

bool TRegKey::Open(HKEY root, const std::wstring& path, REGSAM access) {
  Close();
  HKEY key = nullptr;
  if (!Done(RegOpenKeyExW(root, path.c_str(), 0, access, &key))) return false;
  FKey = key;
  LiveAdd(TLiveKind::RegKey);
  return true;
}

void TRegKey::Close() {
  if (FKey != nullptr) {
    RegCloseKey(FKey);
    LiveRelease(TLiveKind::RegKey);
  }
  FKey = nullptr;
}

std::optional<DWORD> TRegKey::ValueType(const std::wstring& name) const {
  DWORD type = 0;
  if (FKey == nullptr ||
      RegQueryValueExW(FKey, name.c_str(), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS)
    return std::nullopt;
  return type;
}

std::optional<std::vector<BYTE>> TRegKey::ReadRaw(const std::wstring& name, DWORD want) const {
  if (FKey == nullptr) return std::nullopt;
  // The value may grow between the size query and the read: retry with the new size.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(FKey, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != want)
      return std::nullopt;
    std::vector<BYTE> data(size);
    LONG rc = RegQueryValueExW(FKey, name.c_str(), nullptr, &type, data.data(), &size);
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS || type != want) return std::nullopt;
    data.resize(size);
    return data;
  }
  return std::nullopt;
}

std::optional<DWORD> TRegKey::ReadDword(const std::wstring& name) const {
  auto raw = ReadRaw(name, REG_DWORD);
  if (!raw || raw->size() != sizeof(DWORD)) return std::nullopt;
  DWORD value = 0;
  memcpy(&value, raw->data(), sizeof(value));
  return value;
}

std::optional<std::wstring> TRegKey::ReadText(const std::wstring& name) const {
  if (ValueType(name) == DWORD(REG_EXPAND_SZ)) {
    auto raw = ReadRaw(name, REG_EXPAND_SZ);
    if (!raw) return std::nullopt;
    return TextOf(*raw);
  }
  return ReadString(name);
}

std::optional<std::wstring> TRegKey::ReadString(const std::wstring& name) const {
  auto raw = ReadRaw(name, REG_SZ);
  if (!raw) return std::nullopt;
  return TextOf(*raw);
}

std::wstring TRegKey::TextOf(const std::vector<BYTE>& raw) {
  std::wstring text(raw.size() / sizeof(wchar_t), L'\0');
  if (!text.empty()) memcpy(&text[0], raw.data(), text.size() * sizeof(wchar_t));
  // Stored strings usually carry their terminating zero, but need not.
  size_t end = text.find(L'\0');
  if (end != std::wstring::npos) text.resize(end);
  return text;
}

std::optional<std::vector<BYTE>> TRegKey::ReadBinary(const std::wstring& name) const {
  return ReadRaw(name, REG_BINARY);
}

bool TRegKey::WriteDword(const std::wstring& name, DWORD value) {
  if (FKey == nullptr) return false;
  return Done(RegSetValueExW(FKey, name.c_str(), 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&value), sizeof(value)));
}

bool TRegKey::WriteString(const std::wstring& name, const std::wstring& value) {
  if (FKey == nullptr) return false;
  return Done(RegSetValueExW(FKey, name.c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))));
}

bool TRegKey::WriteBinary(const std::wstring& name, const void* data, size_t size) {
  if (FKey == nullptr) return false;
  return Done(RegSetValueExW(FKey, name.c_str(), 0, REG_BINARY, static_cast<const BYTE*>(data),
                             static_cast<DWORD>(size)));
}

bool TRegKey::DeleteValue(const std::wstring& name) {
  if (FKey == nullptr) return false;
  return Done(RegDeleteValueW(FKey, name.c_str()));
}

std::vector<std::wstring> TRegKey::ValueNames() const {
  std::vector<std::wstring> names;
  if (FKey == nullptr) return names;
  DWORD count = 0;
  DWORD maxLen = 0;
  if (RegQueryInfoKeyW(FKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &maxLen,
                       nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return names;
  std::vector<wchar_t> buf(maxLen + 2);
  for (DWORD i = 0; i < count; ++i) {
    DWORD len = static_cast<DWORD>(buf.size());
    if (RegEnumValueW(FKey, i, buf.data(), &len, nullptr, nullptr, nullptr, nullptr) ==
        ERROR_SUCCESS)
      names.emplace_back(buf.data(), len);
  }
  return names;
}

bool DeleteRegTree(HKEY root, const std::wstring& path) {
  {
    TRegKey key;
    if (!key.Open(root, path, KEY_READ | KEY_WRITE)) return false;
    // Children first: RegDeleteKeyW removes only empty keys on XP.
    for (;;) {
      wchar_t name[256];
      DWORD len = 256;
      if (RegEnumKeyExW(key.Get(), 0, name, &len, nullptr, nullptr, nullptr, nullptr) !=
          ERROR_SUCCESS)
        break;
      if (!DeleteRegTree(root, path + L"\\" + name)) return false;
    }
  }
  return RegDeleteKeyW(root, path.c_str()) == ERROR_SUCCESS;
}

}  // namespace zel
