#include "Options.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>

namespace zel::refsvc {

const char* const kUsage =
    "usage: zel-refservice --host ADDRESS --port N --key PRIVATE.pem --catalog DIR --state DIR\n"
    "         [--max-body BYTES] [--max-connections N] [--request-deadline-ms MS]\n"
    "         [--drain-ms MS] [--min-rate BYTES_PER_S] [--max-blocks N] [--keep-requests N]\n"
    "         [--tools DIR]\n";

namespace {

// The whole text is a decimal number within [low, high]: "12abc", "-1" or "" are not.
bool Number(const std::string& text, long long low, long long high, long long& value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && value >= low && value <= high;
}

}  // namespace

bool ParseOptions(int argc, const char* const* argv, TServiceOptions& o, std::string& error) {
  struct TNumeric {
    long long Low, High;
    std::function<void(long long)> Set;
  };
  const std::map<std::string, TNumeric> numbers = {
      {"--port", {0, 65535, [&](long long v) { o.Port = static_cast<int>(v); }}},
      {"--max-body",
       {1, 1ll << 30, [&](long long v) { o.Limits.MaxBody = static_cast<size_t>(v); }}},
      {"--max-connections",
       {1, 10000, [&](long long v) { o.Limits.MaxConnections = static_cast<int>(v); }}},
      {"--request-deadline-ms",
       {1, 3600000, [&](long long v) { o.Limits.RequestDeadlineMs = static_cast<int>(v); }}},
      {"--drain-ms", {0, 600000, [&](long long v) { o.Limits.DrainMs = static_cast<int>(v); }}},
      {"--min-rate", {1, 1000000000, [&](long long v) { o.Limits.MinRate = static_cast<int>(v); }}},
      {"--max-blocks", {1, 1000000, [&](long long v) { o.MaxBlocks = static_cast<int>(v); }}},
      {"--keep-requests", {0, 1000000, [&](long long v) { o.KeepRequests = static_cast<int>(v); }}},
  };
  const std::map<std::string, std::string*> texts = {{"--host", &o.Host},
                                                     {"--key", &o.KeyPath},
                                                     {"--catalog", &o.CatalogDir},
                                                     {"--state", &o.StateDir},
                                                     {"--tools", &o.ToolsDir}};
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    auto number = numbers.find(name);
    auto text = texts.find(name);
    if (number == numbers.end() && text == texts.end()) {
      error = "unknown option " + name;
      return false;
    }
    if (i + 1 >= argc) {
      error = name + " needs a value";
      return false;
    }
    const std::string value = argv[++i];
    if (text != texts.end()) {
      *text->second = value;
      continue;
    }
    long long v = 0;
    if (!Number(value, number->second.Low, number->second.High, v)) {
      error = name + ": \"" + value + "\" is not a whole number from " +
              std::to_string(number->second.Low) + " to " + std::to_string(number->second.High);
      return false;
    }
    number->second.Set(v);
  }
  for (const auto& [name, value] : texts) {
    if (name != "--host" && name != "--tools" && value->empty()) {
      error = name + " is required";
      return false;
    }
  }
  return true;
}

}  // namespace zel::refsvc
