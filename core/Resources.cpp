#include "core/Resources.h"

#include "core/StreamCipher.h"
#include "core/text/Convert.h"
#include "core/win/Error.h"

#ifndef ZEL_RESOURCE_SECRET
#error "ZEL_RESOURCE_SECRET (the seven-character secret of the protected resources) is not set"
#endif

namespace zel {

std::optional<std::string> ReadRcData(HMODULE module, const std::wstring& name) {
  if (module == nullptr) module = GetModuleHandleW(nullptr);
  HRSRC res = FindResourceW(module, name.c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (res == nullptr) return std::nullopt;
  HGLOBAL data = LoadResource(module, res);
  DWORD size = SizeofResource(module, res);
  const void* p = data != nullptr ? LockResource(data) : nullptr;
  if (p == nullptr) return std::nullopt;
  return std::string(static_cast<const char*>(p), size);
}

// Our own SHA-1: a CryptoAPI context would load the provider's library again at each start's
// two resources once no other context holds it (3-4 ms each under Wine).
std::wstring ResourcePassPhrase() { return CipherPassPhrase(ZEL_RESOURCE_SECRET); }

EProtectedResourceError::EProtectedResourceError(const std::wstring& message)
    : std::runtime_error(WideToUtf8(message)), FMessage(message) {}

std::string LoadProtectedResource(HMODULE module, const std::wstring& name) {
  auto raw = ReadRcData(module, name);
  if (!raw)
    throw EProtectedResourceError(L"The program file is incomplete: its resource " + name +
                                  L" is missing. Please install the program again.");
  try {
    return DecipherBytes(*raw, ResourcePassPhrase());
  } catch (const EOSError& e) {
    throw EProtectedResourceError(L"The program's resource " + name + L" cannot be deciphered: " +
                                  e.Text());
  }
}

}  // namespace zel
