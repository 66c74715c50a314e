#include "service/formats/DevListXml.h"

#include <cstdint>
#include <cwchar>

namespace zel {

const wchar_t* const kDevListFields[kDevListFieldCount] = {
    L"DeviceUID",      L"DevName",       L"DeviceClassName",    L"ClassName",
    L"ClassGUID",      L"ProviderName",  L"HardwareID",         L"CompatibleIDS",
    L"DriverDate",     L"FriendlyDriverDate", L"DriverVersion", L"nProviderName",
    L"nDriverDate",    L"FriendlynDriverDate", L"nDriverVersion", L"LocInfPath",
    L"LocInfSection",  L"URL",           L"RemInfPath",         L"RemInfSection",
    L"RemFnHash",      L"RemFnSize",     L"RemDrvRank",         L"RemIDDrv",
    L"RemHWID",        L"RemShowOrder",  L"RemInstOrder"};

namespace {

void AppendEscaped(std::wstring& out, const std::wstring& text) {
  for (wchar_t c : text) {
    switch (c) {
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      default:
        if (c < 0x20 && c != L'\n')
          out += L"&#" + std::to_wstring(static_cast<int>(c)) + L";";
        else
          out += c;
    }
  }
}

std::string ToUtf16LE(const std::wstring& text) {
  std::string out;
  out.reserve(text.size() * 2 + 2);
  out += "\xFF\xFE";
  auto unit = [&out](uint32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>((u >> 8) & 0xFF);
  };
  for (wchar_t c : text) {
    uint32_t cp = static_cast<uint32_t>(c);
    if (cp > 0xFFFF) {  // 32-bit wchar_t (native builds): a surrogate pair
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

[[noreturn]] void Bad(const std::string& why) {
  throw EDevListFormat("device list file: " + why);
}

// wchar_t is UTF-16 on Windows and a code point elsewhere (native builds).
void AppendCodePoint(std::wstring& out, uint32_t cp) {
  if (cp >= 0x10000 && sizeof(wchar_t) == 2) {
    cp -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (cp >> 10));
    out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<wchar_t>(cp);
  }
}

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }
bool IsNameChar(wchar_t c) {
  return c > 0x7F || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') ||
         (c >= L'0' && c <= L'9') || c == L'_' || c == L':' || c == L'-' || c == L'.';
}

// One pass over the text with a stack of open element names and no tree: the file cannot
// choose a recursion depth, and text is copied once, into the field it belongs to. Only
// <main>, its first <devlist>, the record elements in it and their fields are kept.
class TParser {
 public:
  explicit TParser(std::wstring text) : FText(std::move(text)) {}

  std::vector<TDevListRecord> Document() {
    SkipMisc();
    if (!Starts(L"<") || FPos + 1 >= FText.size() || !IsNameChar(FText[FPos + 1]))
      Bad("no document element");
    Elements();
    SkipMisc();
    if (FPos != FText.size()) Bad("content after the document element");
    if (FRootName != L"main") Bad("no <main>");
    if (!FListSeen) Bad("no <devlist>");
    return std::move(FRecords);
  }

 private:
  // Depths of the open elements: 1 the document element, 2 <devlist>, 3 a record, 4 a field.
  enum : size_t { kRoot = 1, kList = 2, kRecord = 3, kField = 4 };

  bool Starts(const wchar_t* s) const { return FText.compare(FPos, std::wcslen(s), s) == 0; }

  void SkipPast(const wchar_t* end) {
    size_t at = FText.find(end, FPos);
    if (at == std::wstring::npos) Bad("unterminated markup");
    FPos = at + std::wcslen(end);
  }

  // Whitespace, comments and processing instructions (the declaration among them).
  void SkipMisc() {
    for (;;) {
      while (FPos < FText.size() && IsSpace(FText[FPos])) ++FPos;
      if (Starts(L"<?")) SkipPast(L"?>");
      else if (Starts(L"<!--")) SkipPast(L"-->");
      else if (Starts(L"<!")) Bad("document type declarations are not accepted");
      else return;
    }
  }

  std::wstring Name() {
    size_t start = FPos;
    while (FPos < FText.size() && IsNameChar(FText[FPos])) ++FPos;
    if (FPos == start) Bad("missing name");
    return FText.substr(start, FPos - start);
  }

  // Attributes carry nothing in this layout; they are checked for shape and skipped.
  bool SkipAttributesAndClose() {
    for (;;) {
      while (FPos < FText.size() && IsSpace(FText[FPos])) ++FPos;
      if (Starts(L"/>")) {
        FPos += 2;
        return true;
      }
      if (Starts(L">")) {
        ++FPos;
        return false;
      }
      Name();
      while (FPos < FText.size() && IsSpace(FText[FPos])) ++FPos;
      if (!Starts(L"=")) Bad("attribute without value");
      ++FPos;
      while (FPos < FText.size() && IsSpace(FText[FPos])) ++FPos;
      if (FPos >= FText.size() || (FText[FPos] != L'"' && FText[FPos] != L'\'')) Bad("bad attribute");
      wchar_t quote = FText[FPos++];
      size_t end = FText.find(quote, FPos);
      if (end == std::wstring::npos) Bad("unterminated attribute");
      FPos = end + 1;
    }
  }

  // `out` is null where the text is not kept; the reference is checked all the same.
  void Reference(std::wstring* out) {
    size_t end = FPos + 1;
    while (end < FText.size() && end - FPos <= 12 && FText[end] != L';') ++end;
    if (end >= FText.size() || FText[end] != L';') Bad("bad reference");
    std::wstring ref = FText.substr(FPos + 1, end - FPos - 1);
    FPos = end + 1;
    wchar_t plain = 0;
    if (ref == L"amp") plain = L'&';
    else if (ref == L"lt") plain = L'<';
    else if (ref == L"gt") plain = L'>';
    else if (ref == L"quot") plain = L'"';
    else if (ref == L"apos") plain = L'\'';
    if (plain != 0) {
      if (out != nullptr) *out += plain;
      return;
    }
    if (ref.size() < 2 || ref[0] != L'#') Bad("unknown entity");
    bool hex = ref[1] == L'x';
    uint32_t cp = 0;
    size_t i = hex ? 2 : 1;
    if (i >= ref.size()) Bad("bad character reference");
    for (; i < ref.size(); ++i) {
      wchar_t c = ref[i];
      uint32_t d;
      if (c >= L'0' && c <= L'9') d = static_cast<uint32_t>(c - L'0');
      else if (hex && c >= L'a' && c <= L'f') d = static_cast<uint32_t>(c - L'a' + 10);
      else if (hex && c >= L'A' && c <= L'F') d = static_cast<uint32_t>(c - L'A' + 10);
      else Bad("bad character reference");
      cp = cp * (hex ? 16 : 10) + d;
      if (cp > 0x10FFFF) Bad("bad character reference");
    }
    // &#0; is what the writer makes of U+0000 in a device field (registry texts can hold one).
    if (cp >= 0xD800 && cp <= 0xDFFF) Bad("bad character reference");
    if (out != nullptr) AppendCodePoint(*out, cp);
  }

  void Open(std::wstring name) {
    const size_t depth = FOpen.size() + 1;
    if (depth == kRoot) {
      FRootName = name;
    } else if (depth == kList && FRootName == L"main" && !FListSeen && name == L"devlist") {
      FListSeen = true;
      FInList = true;
    } else if (depth == kRecord && FInList) {
      FRecords.emplace_back();
      FTaken.fill(false);
    } else if (depth == kField && FInList) {
      for (size_t i = 0; i < kDevListFieldCount; ++i) {
        if (!FTaken[i] && name == kDevListFields[i]) {
          FTaken[i] = true;
          FField = &FRecords.back()[i];
          break;
        }
      }
    }
    FOpen.push_back(std::move(name));
  }

  void Close() {
    const size_t depth = FOpen.size();
    if (depth == kField) FField = nullptr;
    if (depth == kList) FInList = false;
    FOpen.pop_back();
  }

  void Elements() {
    for (;;) {
      if (Starts(L"</")) {
        if (FOpen.empty()) Bad("unexpected closing tag");
        FPos += 2;
        if (Name() != FOpen.back()) Bad("mismatched closing tag");
        while (FPos < FText.size() && IsSpace(FText[FPos])) ++FPos;
        if (!Starts(L">")) Bad("bad closing tag");
        ++FPos;
        Close();
        if (FOpen.empty()) return;
      } else if (Starts(L"<!--")) {
        SkipPast(L"-->");
      } else if (Starts(L"<?")) {
        SkipPast(L"?>");
      } else if (Starts(L"<![CDATA[")) {
        if (FOpen.empty()) Bad("text outside the document element");
        size_t end = FText.find(L"]]>", FPos);
        if (end == std::wstring::npos) Bad("unterminated CDATA");
        if (FField != nullptr) FField->append(FText, FPos + 9, end - FPos - 9);
        FPos = end + 3;
      } else if (Starts(L"<")) {
        ++FPos;
        std::wstring name = Name();
        bool empty = SkipAttributesAndClose();
        Open(std::move(name));
        if (empty) {
          Close();
          if (FOpen.empty()) return;
        }
      } else {
        if (FPos >= FText.size()) Bad("unexpected end of file");
        std::wstring* text = FField;
        while (FPos < FText.size() && FText[FPos] != L'<') {
          wchar_t c = FText[FPos];
          if (c == L'&') {
            Reference(text);
          } else if (c == L'\r') {  // line ends read as LF, as every XML reader does
            if (text != nullptr) *text += L'\n';
            ++FPos;
            if (FPos < FText.size() && FText[FPos] == L'\n') ++FPos;
          } else {
            if (text != nullptr) *text += c;
            ++FPos;
          }
        }
      }
    }
  }

  std::wstring FText;
  size_t FPos = 0;
  std::vector<std::wstring> FOpen;
  std::wstring FRootName;
  bool FListSeen = false;
  bool FInList = false;
  std::vector<TDevListRecord> FRecords;
  std::array<bool, kDevListFieldCount> FTaken{};
  std::wstring* FField = nullptr;  // the field whose text is being read, if kept
};

std::wstring FromUtf16LE(const std::string& bytes) {
  size_t start = 0;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE)
    start = 2;
  else if (!(bytes.size() >= 2 && bytes[0] == '<' && bytes[1] == '\0'))
    Bad("not UTF-16LE text");
  if ((bytes.size() - start) % 2 != 0) Bad("odd number of bytes");
  std::wstring out;
  out.reserve((bytes.size() - start) / 2);
  for (size_t i = start; i < bytes.size(); i += 2) {
    uint32_t u = static_cast<unsigned char>(bytes[i]) |
                 static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      uint32_t low = static_cast<unsigned char>(bytes[i + 2]) |
                     static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 3])) << 8;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendCodePoint(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    out += static_cast<wchar_t>(u);
  }
  return out;
}

}  // namespace

std::string WriteDevListXml(const std::vector<TDevListRecord>& records) {
  std::wstring xml = L"<?xml version=\"1.0\" encoding=\"unicode\"?>\r\n<main><devlist>";
  for (const TDevListRecord& rec : records) {
    xml += L"<dev>";
    for (size_t i = 0; i < kDevListFieldCount; ++i) {
      const std::wstring name = kDevListFields[i];
      if (rec[i].empty()) {
        xml += L"<" + name + L"/>";
      } else {
        xml += L"<" + name + L">";
        AppendEscaped(xml, rec[i]);
        xml += L"</" + name + L">";
      }
    }
    xml += L"</dev>";
  }
  xml += L"</devlist></main>\r\n";
  return ToUtf16LE(xml);
}

std::vector<TDevListRecord> ReadDevListXml(const std::string& bytes) {
  TParser parser(FromUtf16LE(bytes));
  return parser.Document();
}

}  // namespace zel
