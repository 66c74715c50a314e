/*
 * Parses signed and unsigned decimal texts into fixed-width integers and supplies the plain
 * substring rules used to read the service's tags. Every number parser goes through one shared
 * digit loop that takes an optional sign and checks a magnitude limit chosen per sign. The callers
 * only pick the limits and the final cast, and report failure either by throwing EConvertError or
 * by returning false.
 */
#include "service/formats/TextNum.h"

#include <limits>

namespace zel {
namespace {

// Makes the exception message plain ASCII: printable characters 0x20..0x7E are kept, and every
// other character, including any non-ASCII letter, becomes '?'.
std::string Narrow(const std::wstring& s) {
  std::string out;
  for (wchar_t c : s) out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
  return out;
}

// Digits after an optional sign; false when the text is not that shape or overflows `limit`.
bool ParseDecimal(const std::wstring& text, bool allowSign, uint64_t limitPos, uint64_t limitNeg,
                  bool& negative, uint64_t& value) {
  size_t i = 0;
  negative = false;
  if (allowSign && !text.empty() && (text[0] == L'-' || text[0] == L'+')) {
    negative = text[0] == L'-';
    i = 1;
  }
  // A text that is empty, or is only a sign, has no digits and fails here.
  if (i >= text.size()) return false;
  value = 0;
  // For signed types the negative limit is one larger, so the most negative value parses: for 32
  // bits "-2147483648" passes while "2147483648" fails.
  const uint64_t limit = negative ? limitNeg : limitPos;
  for (; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c < L'0' || c > L'9') return false;
    value = value * 10 + static_cast<uint64_t>(c - L'0');
    // The limit is checked after each digit, so a 32-bit text such as "2147483650" fails on its
    // last digit.
    if (value > limit) return false;
  }
  return true;
}

}  // namespace

// The original wide text stays in FText, because the message holds only its ASCII form.
EConvertError::EConvertError(const std::wstring& text)
    : std::runtime_error("'" + Narrow(text) + "' is not a valid integer value"), FText(text) {}

int32_t StrToInt(const std::wstring& text) {
  bool neg = false;
  uint64_t v = 0;
  if (!ParseDecimal(text, true, 2147483647ull, 2147483648ull, neg, v)) throw EConvertError(text);
  // The negation happens in 64 bits, where v = 2147483648 can be represented, before it is
  // narrowed to the int32 minimum.
  return neg ? static_cast<int32_t>(-static_cast<int64_t>(v)) : static_cast<int32_t>(v);
}

bool TryStrToInt(const std::wstring& text, int32_t& value) {
  bool neg = false;
  uint64_t v = 0;
  if (!ParseDecimal(text, true, 2147483647ull, 2147483648ull, neg, v)) return false;
  value = neg ? static_cast<int32_t>(-static_cast<int64_t>(v)) : static_cast<int32_t>(v);
  return true;
}

int64_t StrToInt64(const std::wstring& text) {
  bool neg = false;
  uint64_t v = 0;
  const uint64_t maxPos = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (!ParseDecimal(text, true, maxPos, maxPos + 1, neg, v)) throw EConvertError(text);
  if (!neg) return static_cast<int64_t>(v);
  // The magnitude 2^63 cannot be negated as an int64_t, so that one case returns the minimum
  // directly.
  return v == maxPos + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(v);
}

uint32_t StrToUInt32(const std::wstring& text) {
  bool neg = false;
  uint64_t v = 0;
  // With signs not allowed, '+' and '-' fail as non-digits, so the negative limit is never
  // consulted.
  if (!ParseDecimal(text, false, 4294967295ull, 0, neg, v)) throw EConvertError(text);
  return static_cast<uint32_t>(v);
}

bool IsAlnumRun(const std::wstring& text) {
  if (text.empty()) return false;
  for (wchar_t c : text) {
    bool ok = (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
    if (!ok) return false;
  }
  return true;
}

std::wstring ExtractTag(const std::wstring& text, const std::wstring& open,
                        const std::wstring& close, size_t from) {
  // Both searches start at `from`, and the close is not searched after the open: in
  // "</b><b>x</b>", with "<b>" and "</b>", the first close is at 0, before the content start 7, so
  // the result is empty.
  size_t a = text.find(open, from);
  size_t c = text.find(close, from);
  if (a == std::wstring::npos || c == std::wstring::npos) return {};
  size_t start = a + open.size();
  // An element with no content, such as "<a></a>", has c equal to start and also gives an empty
  // result.
  if (c <= start) return {};
  return text.substr(start, c - start);
}

std::wstring ReplaceAll(std::wstring text, const std::wstring& what, const std::wstring& with) {
  // An empty pattern would match at every position without advancing, so the text is returned
  // unchanged.
  if (what.empty()) return text;
  size_t pos = 0;
  while ((pos = text.find(what, pos)) != std::wstring::npos) {
    text.replace(pos, what.size(), with);
    // Moving past the inserted text keeps it from being matched again: replacing "a" by "aa" in
    // "aa" gives "aaaa" and the loop ends.
    pos += with.size();
  }
  return text;
}

}  // namespace zel
