#pragma once
// The option table of a command and its parser, shared by every command of zelcli. Pure C++:
// the arguments are outside input and are read here only.
//
// A command lists its options; each is a switch ("--silent") or takes a value ("--service
// URL", also written "--service=URL"). Names are matched without regard to letter case. A
// command may take one positional argument ("DIR"). Anything else is refused with a message:
// an unknown option, a missing or empty value, a value given twice to an option that is not
// repeatable, a positional argument the command does not take, or a value its check refuses.
#include <string>
#include <vector>

namespace zel::cli {

struct TOptionSpec {
  const wchar_t* Name;       // "--service"
  const wchar_t* ValueName;  // "URL"; null for a switch
  const wchar_t* Help;       // one line for --help
  bool Repeatable;           // may be given more than once ("--device UID ...")
  // The complaint about a value, empty when it is fine; null accepts any non-empty value.
  std::wstring (*Check)(const std::wstring& value);
};

struct TCommandSpec {
  const wchar_t* Name;
  const wchar_t* Summary;
  std::vector<TOptionSpec> Options;
  const wchar_t* Positional;  // name of the one positional argument ("DIR"); null for none
  bool PositionalRequired;
};

class TParsedArgs {
 public:
  bool Has(const std::wstring& name) const;
  // The value of an option; the last one when repeated; empty when absent.
  std::wstring Value(const std::wstring& name) const;
  std::vector<std::wstring> Values(const std::wstring& name) const;
  const std::wstring& Positional() const { return FPositional; }
  bool HelpAsked() const { return FHelp; }

 private:
  friend std::wstring ParseArgs(const TCommandSpec&, const std::vector<std::wstring>&,
                                TParsedArgs&);
  std::vector<std::pair<std::wstring, std::wstring>> FGiven;  // canonical name, value
  std::wstring FPositional;
  bool FHelp = false;
};

// Reads args (the words after the command's name) against the command's table. Returns an
// empty text when they are fine, else the complaint to show (out is then incomplete).
// "--help", "-h" and "/?" ask for the command's help and stop the parse.
std::wstring ParseArgs(const TCommandSpec& spec, const std::vector<std::wstring>& args,
                       TParsedArgs& out);

// "scan [--silent] [--dbg12] [--service URL]".
std::wstring CommandSynopsis(const TCommandSpec& spec);
// One line per option: "  --service URL   text", names padded to one column.
std::wstring OptionLines(const TCommandSpec& spec);

// Checks shared by the commands' tables.
std::wstring CheckHttpUrl(const std::wstring& value);

}  // namespace zel::cli
