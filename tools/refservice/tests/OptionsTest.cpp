#include <gtest/gtest.h>

#include <vector>

#include "Options.h"

namespace zel::refsvc::test {
namespace {

bool Parse(std::vector<const char*> args, TServiceOptions& o, std::string& error) {
  std::vector<const char*> argv = {"zel-refservice", "--key", "k.pem", "--catalog", "c",
                                   "--state",        "s"};
  argv.insert(argv.end(), args.begin(), args.end());
  return ParseOptions(static_cast<int>(argv.size()), argv.data(), o, error);
}

TEST(Options, ReadsEveryLimit) {
  TServiceOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"--port", "0", "--max-body", "1000", "--max-connections", "5",
                     "--request-deadline-ms", "700", "--drain-ms", "0", "--min-rate", "2048",
                     "--max-blocks", "64", "--keep-requests", "0", "--tools", "t"},
                    o, error))
      << error;
  EXPECT_EQ(1000u, o.Limits.MaxBody);
  EXPECT_EQ(5, o.Limits.MaxConnections);
  EXPECT_EQ(700, o.Limits.RequestDeadlineMs);
  EXPECT_EQ(0, o.Limits.DrainMs);
  EXPECT_EQ(2048, o.Limits.MinRate);
  EXPECT_EQ(64, o.MaxBlocks);
  EXPECT_EQ(0, o.KeepRequests);
  EXPECT_EQ("t", o.ToolsDir);
}

TEST(Options, RefusesNumbersItCannotTakeWhole) {
  struct TCase {
    std::vector<const char*> Args;
    const char* Error;
  } cases[] = {
      {{"--port", "70000"}, "--port: \"70000\" is not a whole number from 0 to 65535"},
      {{"--max-connections", "0"},
       "--max-connections: \"0\" is not a whole number from 1 to 10000"},
      {{"--keep-requests", "-1"},
       "--keep-requests: \"-1\" is not a whole number from 0 to 1000000"},
      {{"--max-body", "4M"}, "--max-body: \"4M\" is not a whole number from 1 to 1073741824"},
      {{"--drain-ms", ""}, "--drain-ms: \"\" is not a whole number from 0 to 600000"},
      {{"--min-rate", "99999999999999999999"},
       "--min-rate: \"99999999999999999999\" is not a whole number from 1 to 1000000000"},
      {{"--max-blocks"}, "--max-blocks needs a value"},
      {{"--verbose", "1"}, "unknown option --verbose"},
  };
  for (const auto& c : cases) {
    TServiceOptions o;
    std::string error;
    EXPECT_FALSE(Parse(c.Args, o, error)) << c.Error;
    EXPECT_EQ(c.Error, error);
  }
  TServiceOptions o;
  std::string error;
  const char* argv[] = {"zel-refservice", "--key", "k.pem", "--state", "s"};
  EXPECT_FALSE(ParseOptions(5, argv, o, error));
  EXPECT_EQ("--catalog is required", error);
}

}  // namespace
}  // namespace zel::refsvc::test
