// The option parser shared by zelcli's commands.
#include <gtest/gtest.h>

#include "cli/ArgParser.h"

namespace zel::cli {
namespace {

std::wstring NoDots(const std::wstring& v) {
  return v.find(L'.') == std::wstring::npos ? L"" : L"no dots";
}

// A command shaped like the install and restore commands: switches, a valued option, a
// repeatable one and an optional positional folder.
const TCommandSpec kSpec = {L"restore",
                            L"",
                            {{L"--all", nullptr, L"every device", false, nullptr},
                             {L"--service", L"URL", L"service", false, CheckHttpUrl},
                             {L"--device", L"UID", L"one device", true, nullptr},
                             {L"--tag", L"T", L"a tag", false, NoDots}},
                            L"DIR",
                            false};

TEST(ArgParser, ReadsSwitchesValuesRepeatsAndThePositional) {
  TParsedArgs a;
  ASSERT_EQ(ParseArgs(kSpec,
                      {L"--ALL", L"--device", L"PCI\\A", L"C:\\dir", L"--device=USB\\B",
                       L"--service", L"http://127.0.0.1:8642"},
                      a),
            L"");
  EXPECT_TRUE(a.Has(L"--all"));
  EXPECT_EQ(a.Values(L"--device"), (std::vector<std::wstring>{L"PCI\\A", L"USB\\B"}));
  EXPECT_EQ(a.Value(L"--service"), L"http://127.0.0.1:8642");
  EXPECT_EQ(a.Positional(), L"C:\\dir");
  EXPECT_FALSE(a.Has(L"--tag"));
  EXPECT_EQ(a.Value(L"--tag"), L"");
  EXPECT_FALSE(a.HelpAsked());

  ASSERT_EQ(ParseArgs(kSpec, {L"--all", L"--help", L"--bogus"}, a), L"");
  EXPECT_TRUE(a.HelpAsked());
}

TEST(ArgParser, RefusesWhatItDoesNotKnow) {
  struct Case {
    std::vector<std::wstring> args;
    const wchar_t* complaint;
  } cases[] = {
      {{L"--bogus"}, L"unknown option \"--bogus\" for restore (usage: zelcli restore [--all]"},
      {{L"-x"}, L"unknown option \"-x\""},
      {{L"--service"}, L"option --service needs a value (URL)"},
      {{L"--service", L"--all"}, L"option --service needs a value (URL)"},
      {{L"--service="}, L"option --service needs a value (URL)"},
      {{L"--service", L""}, L"option --service needs a value (URL)"},
      {{L"--service", L"127.0.0.1:8642"}, L"is not an http:// or https:// address"},
      {{L"--service", L"http://"}, L"is not an http:// or https:// address"},
      {{L"--service", L"http://a", L"--service", L"http://b"}, L"is given more than once"},
      {{L"--all=1"}, L"option --all takes no value"},
      {{L"--tag", L"a.b"}, L"option --tag: no dots"},
      {{L"one", L"two"}, L"only one DIR is taken, \"two\" is one too many"},
  };
  for (const Case& c : cases) {
    TParsedArgs a;
    std::wstring got = ParseArgs(kSpec, c.args, a);
    EXPECT_NE(got.find(c.complaint), std::wstring::npos) << std::string(got.begin(), got.end());
  }

  const TCommandSpec bare = {L"inventory", L"", {}, nullptr, false};
  const TCommandSpec needsDir = {L"backup", L"", {}, L"DIR", true};
  TParsedArgs a;
  EXPECT_NE(ParseArgs(bare, {L"extra"}, a).find(L"unexpected argument \"extra\" for inventory"),
            std::wstring::npos);
  EXPECT_EQ(ParseArgs(needsDir, {}, a), L"backup needs DIR (usage: zelcli backup DIR)");
}

TEST(ArgParser, HelpTextsComeFromTheTable) {
  EXPECT_EQ(CommandSynopsis(kSpec),
            L"restore [--all] [--service URL] [--device UID]... [--tag T] [DIR]");
  std::wstring lines = OptionLines(kSpec);
  EXPECT_NE(lines.find(L"  --service URL     service\r\n"), std::wstring::npos)
      << std::string(lines.begin(), lines.end());
  EXPECT_NE(lines.find(L"  --device UID      one device\r\n"), std::wstring::npos);
}

}  // namespace
}  // namespace zel::cli
