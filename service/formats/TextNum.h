#pragma once
// Number and tag helpers for the texts exchanged with the driver service. Pure C++: these read
// bytes that come from outside, so they build and run natively too.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace zel {

// A text that should hold a number but does not.
class EConvertError : public std::runtime_error {
 public:
  explicit EConvertError(const std::wstring& text);
  const std::wstring& Text() const { return FText; }

 private:
  std::wstring FText;
};

// Decimal with an optional sign, nothing else (no blanks); raises EConvertError otherwise or
// when the value does not fit.
int32_t StrToInt(const std::wstring& text);
// StrToInt without the exception (an answer may hold a million bad numbers): false instead.
bool TryStrToInt(const std::wstring& text, int32_t& value);
int64_t StrToInt64(const std::wstring& text);
// Unsigned 32-bit decimal; a sign or anything beyond 4294967295 raises EConvertError.
uint32_t StrToUInt32(const std::wstring& text);

// A non-empty run of ASCII letters and digits only.
bool IsAlnumRun(const std::wstring& text);

// The service's tag rule: the text between the first `open` at or after `from` and the first
// `close` at or after `from` (positions from 0). Empty when either is missing or the close comes
// first. Taken as it is: no entity decoding, no trimming.
std::wstring ExtractTag(const std::wstring& text, const std::wstring& open,
                        const std::wstring& close, size_t from = 0);

std::wstring ReplaceAll(std::wstring text, const std::wstring& what, const std::wstring& with);

// Where formats write their diagnostic lines (the debug log in the program, nothing natively).
using TLogSink = std::function<void(const std::wstring&)>;

}  // namespace zel
