#include "Inf.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "Text.h"

namespace zel::refsvc {

namespace {

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string ToUtf8(const std::string& bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::string out;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      uint32_t u =
          static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
      if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
        uint32_t lo = static_cast<unsigned char>(bytes[i + 2]) |
                      (static_cast<unsigned char>(bytes[i + 3]) << 8);
        if (lo >= 0xDC00 && lo < 0xE000) {
          u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
          i += 2;
        }
      }
      AppendUtf8(out, u);
    }
    return out;
  }
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return bytes.substr(3);
  bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
  if (ascii) return bytes;
  std::string out;
  for (unsigned char c : bytes) AppendUtf8(out, c);
  return out;
}

// Drops a ";" comment that is not inside double quotes.
std::string StripComment(const std::string& line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ';' && !quoted) return line.substr(0, i);
  }
  return line;
}

using TSection = std::vector<std::pair<std::string, std::string>>;  // key (may be empty), value

std::map<std::string, TSection> ReadSections(const std::string& text) {
  std::map<std::string, TSection> sections;
  TSection* current = nullptr;
  std::string pending;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = Trim(StripComment(text.substr(pos, end - pos)));
    pos = end + 1;
    if (!line.empty() && line.back() == '\\') {  // continued on the next line
      pending += line.substr(0, line.size() - 1);
      continue;
    }
    line = Trim(pending + line);
    pending.clear();
    if (line.empty()) continue;
    if (line.front() == '[' && line.find(']') != std::string::npos) {
      current = &sections[Lower(Trim(line.substr(1, line.find(']') - 1)))];
      continue;
    }
    if (!current) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      current->emplace_back("", line);
    } else {
      current->emplace_back(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
    }
  }
  return sections;
}

std::vector<std::string> SplitCommas(const std::string& value) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (true) {
    size_t end = value.find(',', pos);
    parts.push_back(
        Trim(value.substr(pos, end == std::string::npos ? std::string::npos : end - pos)));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return parts;
}

}  // namespace

TInfInfo ReadInf(const std::string& bytes) {
  auto sections = ReadSections(ToUtf8(bytes));
  std::map<std::string, std::string> strings;
  for (const auto& [k, v] : sections["strings"]) strings[Lower(k)] = v;
  auto resolve = [&strings](std::string v) {
    if (v.size() >= 2 && v.front() == '%' && v.back() == '%') {
      auto it = strings.find(Lower(v.substr(1, v.size() - 2)));
      if (it != strings.end()) v = it->second;
    }
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return v;
  };
  auto versionValue = [&](const std::string& key) {
    for (const auto& [k, v] : sections["version"]) {
      if (Lower(k) == key) return v;
    }
    return std::string();
  };

  TInfInfo info;
  std::string driverVer = versionValue("driverver");
  auto parts = SplitCommas(driverVer);
  const std::string& date = parts[0];
  int m = 0, d = 0, y = 0;
  char s1 = 0, s2 = 0;
  int n = 0;
  if (std::sscanf(date.c_str(), "%d%c%d%c%d%n", &m, &s1, &d, &s2, &y, &n) != 5 || s1 != '/' ||
      s2 != '/' || n != static_cast<int>(date.size()) || m < 1 || m > 12 || d < 1 || d > 31 ||
      y < 1000 || y > 9999) {
    throw std::runtime_error("DriverVer \"" + driverVer + "\" has no mm/dd/yyyy date");
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  info.Date = buf;
  info.Version = parts.size() > 1 ? parts[1] : "";
  info.Provider = resolve(versionValue("provider"));
  info.ClassName = resolve(versionValue("class"));

  for (const auto& [mfg, value] : sections["manufacturer"]) {
    auto decl = SplitCommas(value);
    std::vector<std::string> names{Lower(decl[0])};
    for (size_t i = 1; i < decl.size(); ++i) names.push_back(Lower(decl[0] + "." + decl[i]));
    for (const auto& name : names) {
      for (const auto& [desc, model] : sections[name]) {
        auto fields = SplitCommas(model);
        for (size_t i = 1; i < fields.size(); ++i) {
          const std::string& id = fields[i];
          if (id.empty()) continue;
          bool seen = std::any_of(info.Ids.begin(), info.Ids.end(),
                                  [&](const std::string& x) { return Lower(x) == Lower(id); });
          if (!seen) info.Ids.push_back(id);
        }
      }
    }
  }
  return info;
}

}  // namespace zel::refsvc
