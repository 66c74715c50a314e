#include "service/formats/DevListXml.h"

#include <cstdint>
#include <cwchar>
#include <memory>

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

struct TNode {
  std::wstring Name;
  std::wstring Text;  // all text inside, descendants included
  std::vector<std::unique_ptr<TNode>> Children;
};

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

class TParser {
 public:
  explicit TParser(std::wstring text) : FText(std::move(text)) {}

  std::unique_ptr<TNode> Document() {
    SkipMisc();
    if (!Starts(L"<") || FPos + 1 >= FText.size() || !IsNameChar(FText[FPos + 1]))
      Bad("no document element");
    std::unique_ptr<TNode> root = Element();
    SkipMisc();
    if (FPos != FText.size()) Bad("content after the document element");
    return root;
  }

 private:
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

  void Reference(std::wstring& out) {
    size_t end = FText.find(L';', FPos);
    if (end == std::wstring::npos || end - FPos > 12) Bad("bad reference");
    std::wstring ref = FText.substr(FPos + 1, end - FPos - 1);
    FPos = end + 1;
    if (ref == L"amp") out += L'&';
    else if (ref == L"lt") out += L'<';
    else if (ref == L"gt") out += L'>';
    else if (ref == L"quot") out += L'"';
    else if (ref == L"apos") out += L'\'';
    else if (ref.size() > 1 && ref[0] == L'#') {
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
      if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) Bad("bad character reference");
      AppendCodePoint(out, cp);
    } else {
      Bad("unknown entity");
    }
  }

  // Iterative, so that a deeply nested file cannot exhaust the stack.
  std::unique_ptr<TNode> Element() {
    std::vector<TNode*> open;
    std::unique_ptr<TNode> root;
    for (;;) {
      if (Starts(L"</")) {
        if (open.empty()) Bad("unexpected closing tag");
        FPos += 2;
        if (Name() != open.back()->Name) Bad("mismatched closing tag");
        while (FPos < FText.size() && IsSpace(FText[FPos])) ++FPos;
        if (!Starts(L">")) Bad("bad closing tag");
        ++FPos;
        TNode* done = open.back();
        open.pop_back();
        if (open.empty()) return root;
        open.back()->Text += done->Text;
      } else if (Starts(L"<!--")) {
        SkipPast(L"-->");
      } else if (Starts(L"<?")) {
        SkipPast(L"?>");
      } else if (Starts(L"<![CDATA[")) {
        if (open.empty()) Bad("text outside the document element");
        size_t end = FText.find(L"]]>", FPos);
        if (end == std::wstring::npos) Bad("unterminated CDATA");
        open.back()->Text += FText.substr(FPos + 9, end - FPos - 9);
        FPos = end + 3;
      } else if (Starts(L"<")) {
        ++FPos;
        auto node = std::make_unique<TNode>();
        node->Name = Name();
        bool empty = SkipAttributesAndClose();
        TNode* raw = node.get();
        if (open.empty()) root = std::move(node);
        else open.back()->Children.push_back(std::move(node));
        if (empty) {
          if (open.empty()) return root;
        } else {
          open.push_back(raw);
        }
      } else {
        if (FPos >= FText.size()) Bad("unexpected end of file");
        std::wstring& text = open.back()->Text;
        while (FPos < FText.size() && FText[FPos] != L'<') {
          wchar_t c = FText[FPos];
          if (c == L'&') {
            Reference(text);
          } else if (c == L'\r') {  // line ends read as LF, as every XML reader does
            text += L'\n';
            ++FPos;
            if (FPos < FText.size() && FText[FPos] == L'\n') ++FPos;
          } else {
            text += c;
            ++FPos;
          }
        }
      }
    }
  }

  std::wstring FText;
  size_t FPos = 0;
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

const TNode* Child(const TNode& node, const wchar_t* name) {
  for (const auto& c : node.Children)
    if (c->Name == name) return c.get();
  return nullptr;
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
  std::unique_ptr<TNode> root = parser.Document();
  if (root->Name != L"main") Bad("no <main>");
  const TNode* list = Child(*root, L"devlist");
  if (list == nullptr) Bad("no <devlist>");
  std::vector<TDevListRecord> records;
  for (const auto& dev : list->Children) {
    TDevListRecord rec;
    for (size_t i = 0; i < kDevListFieldCount; ++i) {
      const TNode* field = Child(*dev, kDevListFields[i]);
      if (field != nullptr) rec[i] = field->Text;
    }
    records.push_back(std::move(rec));
  }
  return records;
}

}  // namespace zel
