#pragma once
// The saved device list (devlist.xml and its siblings): an XML document in UTF-16LE with a
// byte-order mark and the declaration <?xml version="1.0" encoding="unicode"?>, as the Windows
// DOM writes that encoding. Written and read here, since not every DOM accepts "unicode".
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace zel {

constexpr size_t kDevListFieldCount = 27;
// The child elements of every <dev>, in the order they are written; each holds the device
// record's field of the same name.
extern const wchar_t* const kDevListFields[kDevListFieldCount];

using TDevListRecord = std::array<std::wstring, kDevListFieldCount>;

// A file that is not well-formed, or has no <main> with a <devlist>.
class EDevListFormat : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// <main><devlist><dev>..27 elements..</dev>...</devlist></main>, reserved characters escaped
// (and CR, tab and other control characters as character references, so they read back).
std::string WriteDevListXml(const std::vector<TDevListRecord>& records);

// One record per element child of <devlist>, in file order; a missing field is empty.
// Entity and character references are restored; whitespace between elements, comments and
// processing instructions are ignored; &#0; reads back as U+0000, as the writer writes it.
// Time and memory stay in proportion to the file, however deep it nests. Raises
// EDevListFormat.
std::vector<TDevListRecord> ReadDevListXml(const std::string& bytes);

}  // namespace zel
