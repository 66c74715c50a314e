#pragma once
// Owner of an open registry key. Reads are typed: a value of another type than the one asked
// for counts as absent, so a stray value never replaces a default.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace zel {

class TRegKey {
 public:
  TRegKey() = default;
  ~TRegKey() { Close(); }
  TRegKey(const TRegKey&) = delete;
  TRegKey& operator=(const TRegKey&) = delete;
  TRegKey(TRegKey&& other) noexcept;
  TRegKey& operator=(TRegKey&& other) noexcept;

  // RegCreateKeyExW with read and write access. False (and the key stays closed) on failure;
  // the error code is kept in LastError().
  bool Create(HKEY root, const std::wstring& path);
  // RegOpenKeyExW; false when the key does not exist or cannot be opened.
  bool Open(HKEY root, const std::wstring& path, REGSAM access = KEY_READ);
  void Close();
  bool IsOpen() const { return FKey != nullptr; }
  HKEY Get() const { return FKey; }
  LONG LastError() const { return FLastError; }

  // Each returns nothing when the value is missing or has another type.
  std::optional<DWORD> ReadDword(const std::wstring& name) const;
  std::optional<std::wstring> ReadString(const std::wstring& name) const;  // REG_SZ only
  // REG_SZ or REG_EXPAND_SZ, the latter as stored (not expanded).
  std::optional<std::wstring> ReadText(const std::wstring& name) const;
  std::optional<std::vector<BYTE>> ReadBinary(const std::wstring& name) const;
  // Type of a value, or nothing when it does not exist.
  std::optional<DWORD> ValueType(const std::wstring& name) const;
  bool ValueExists(const std::wstring& name) const { return ValueType(name).has_value(); }

  bool WriteDword(const std::wstring& name, DWORD value);
  bool WriteString(const std::wstring& name, const std::wstring& value);
  bool WriteBinary(const std::wstring& name, const void* data, size_t size);
  bool DeleteValue(const std::wstring& name);

  // Names of all values of the key.
  std::vector<std::wstring> ValueNames() const;

 private:
  std::optional<std::vector<BYTE>> ReadRaw(const std::wstring& name, DWORD type) const;
  static std::wstring TextOf(const std::vector<BYTE>& raw);
  bool Done(LONG rc);

  HKEY FKey = nullptr;
  LONG FLastError = ERROR_SUCCESS;
};

// Removes a key with all its subkeys and values (for scratch keys of tests and tools).
bool DeleteRegTree(HKEY root, const std::wstring& path);

}  // namespace zel
