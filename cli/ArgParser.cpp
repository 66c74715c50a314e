/*
 * Parses a command's words against its option table and builds its help text from the same table.
 * ParseArgs is the only writer of TParsedArgs. It keeps each accepted option as a pair of the
 * table's own name and its value, in the order given. Has, Value and Values search those pairs
 * without regard to letter case. CommandSynopsis and OptionLines only read the table, and
 * CheckHttpUrl is a value check a table can attach to an option.
 */
#include "cli/ArgParser.h"

#include <cwctype>

namespace zel::cli {
namespace {

// Compares the sizes first, then each character after towlower, so "--Service" and "--service"
// match.
bool SameText(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// Compares only the first prefix.size() characters; a string shorter than the prefix never
// matches.
bool StartsWithText(const std::wstring& s, const std::wstring& prefix) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

const TOptionSpec* FindOption(const TCommandSpec& spec, const std::wstring& name) {
  for (const TOptionSpec& o : spec.Options)
    if (SameText(o.Name, name)) return &o;
  return nullptr;
}

std::wstring Usage(const TCommandSpec& spec) {
  return L" (usage: zelcli " + CommandSynopsis(spec) + L")";
}

}  // namespace

bool TParsedArgs::Has(const std::wstring& name) const {
  for (const auto& g : FGiven)
    if (SameText(g.first, name)) return true;
  return false;
}

std::wstring TParsedArgs::Value(const std::wstring& name) const {
  std::vector<std::wstring> all = Values(name);
  // Values keeps the given order, so a repeated option yields the last value given, and an absent
  // one yields an empty text.
  return all.empty() ? std::wstring() : all.back();
}

std::vector<std::wstring> TParsedArgs::Values(const std::wstring& name) const {
  std::vector<std::wstring> all;
  for (const auto& g : FGiven)
    if (SameText(g.first, name)) all.push_back(g.second);
  return all;
}

std::wstring ParseArgs(const TCommandSpec& spec, const std::vector<std::wstring>& args,
                       TParsedArgs& out) {
  // Reset first, so a reused TParsedArgs keeps nothing from an earlier parse.
  out = TParsedArgs();
  bool positionalSeen = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::wstring& word = args[i];
    // Help stops the parse at once and reports no complaint; words after it are never checked, but
    // words before it have been.
    if (SameText(word, L"--help") || SameText(word, L"-h") || word == L"/?") {
      out.FHelp = true;
      return L"";
    }
    // A lone "-" has size 1, so it is taken as a positional argument, not an option.
    if (word.size() > 1 && word[0] == L'-') {
      std::wstring name = word;
      std::wstring value;
      bool inlineValue = false;
      // Splits at the first '=' only: "--service=a=b" gives the name "--service" and the value
      // "a=b".
      size_t eq = word.find(L'=');
      if (eq != std::wstring::npos) {
        name = word.substr(0, eq);
        value = word.substr(eq + 1);
        inlineValue = true;
      }
      const TOptionSpec* o = FindOption(spec, name);
      if (o == nullptr) return L"unknown option \"" + name + L"\" for " + spec.Name + Usage(spec);
      if (o->ValueName == nullptr) {
        if (inlineValue) return L"option " + std::wstring(o->Name) + L" takes no value";
        // Stored under the table's spelling, so "--SILENT" is kept as the table writes the name.
        out.FGiven.emplace_back(o->Name, L"");
        continue;
      }
      if (!inlineValue) {
        // The next word is the value, unless it is missing or is itself an option.
        if (i + 1 >= args.size() || (args[i + 1].size() > 1 && args[i + 1][0] == L'-'))
          return L"option " + std::wstring(o->Name) + L" needs a value (" + o->ValueName + L")";
        // Takes the next word and skips it, so it is not read again as a positional argument.
        value = args[++i];
      }
      // Catches an inline empty value such as "--service=", which the next-word test above never
      // sees.
      if (value.empty())
        return L"option " + std::wstring(o->Name) + L" needs a value (" + o->ValueName + L")";
      // Has looks only at options already accepted, so the second occurrence is the one refused.
      if (!o->Repeatable && out.Has(o->Name))
        return L"option " + std::wstring(o->Name) + L" is given more than once";
      if (o->Check != nullptr) {
        std::wstring complaint = o->Check(value);
        if (!complaint.empty()) return L"option " + std::wstring(o->Name) + L": " + complaint;
      }
      out.FGiven.emplace_back(o->Name, value);
      continue;
    }
    if (spec.Positional == nullptr)
      return L"unexpected argument \"" + word + L"\" for " + spec.Name + Usage(spec);
    if (positionalSeen)
      return L"only one " + std::wstring(spec.Positional) + L" is taken, \"" + word +
             L"\" is one too many";
    positionalSeen = true;
    out.FPositional = word;
  }
  // Checked after every word, because the positional argument may come after the options.
  if (spec.Positional != nullptr && spec.PositionalRequired && !positionalSeen)
    return std::wstring(spec.Name) + L" needs " + spec.Positional + Usage(spec);
  return L"";
}

std::wstring CommandSynopsis(const TCommandSpec& spec) {
  std::wstring text = spec.Name;
  for (const TOptionSpec& o : spec.Options) {
    text += L" [" + std::wstring(o.Name);
    if (o.ValueName != nullptr) text += L" " + std::wstring(o.ValueName);
    text += o.Repeatable ? L"]..." : L"]";
  }
  if (spec.Positional != nullptr)
    text += spec.PositionalRequired ? L" " + std::wstring(spec.Positional)
                                    : L" [" + std::wstring(spec.Positional) + L"]";
  return text;
}

std::wstring OptionLines(const TCommandSpec& spec) {
  const size_t column = 20;
  std::wstring text;
  for (const TOptionSpec& o : spec.Options) {
    std::wstring left = L"  " + std::wstring(o.Name);
    if (o.ValueName != nullptr) left += L" " + std::wstring(o.ValueName);
    // Pads to column 20: "  --service URL" has 15 characters and gets 5 spaces. A left part of 19
    // or more characters gets only two spaces, so its help text starts past the column.
    left += left.size() + 2 <= column ? std::wstring(column - left.size(), L' ') : L"  ";
    text += left + o.Help + L"\r\n";
  }
  return text;
}

std::wstring CheckHttpUrl(const std::wstring& value) {
  for (const wchar_t* scheme : {L"http://", L"https://"}) {
    std::wstring s = scheme;
    if (StartsWithText(value, s) && value.size() > s.size() && value[s.size()] != L'/') return L"";
  }
  return L"\"" + value + L"\" is not an http:// or https:// address";
}

}  // namespace zel::cli
