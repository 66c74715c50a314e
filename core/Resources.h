#pragma once
// Embedded RCDATA resources of the program, plain and enciphered.
#include <windows.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace zel {

// The bytes of an RCDATA resource of the module (the program's own file when null); nothing when
// the module has no such resource.
std::optional<std::string> ReadRcData(HMODULE module, const std::wstring& name);

// The pass phrase of the enciphered resources: SHA-1 of the build's seven-character secret,
// 40 upper-case hexadecimal digits.
std::wstring ResourcePassPhrase();

// A protected resource that is missing or cannot be deciphered. The message is meant for the
// user: start-up cannot go on without the program's constants.
class EProtectedResourceError : public std::runtime_error {
 public:
  explicit EProtectedResourceError(const std::wstring& message);
  const std::wstring& Message() const { return FMessage; }

 private:
  std::wstring FMessage;
};

// Reads and deciphers a protected resource; raises EProtectedResourceError when it is missing
// or the cipher fails.
std::string LoadProtectedResource(HMODULE module, const std::wstring& name);

}  // namespace zel
