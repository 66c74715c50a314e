#include "Faults.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "Text.h"

namespace zel::refsvc {

TFaults ParseFaults(const std::string& text, std::vector<std::string>& warnings) {
  TFaults f;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    std::string key = Trim(line.substr(0, eq));
    std::string value = eq == std::string::npos ? "1" : Trim(line.substr(eq + 1));
    auto number = [&](auto& target) {
      try {
        size_t used = 0;
        long long v = std::stoll(value, &used);
        if (used != value.size()) throw std::invalid_argument(value);
        target = static_cast<std::remove_reference_t<decltype(target)>>(v);
      } catch (const std::exception&) {
        warnings.push_back("faults line " + std::to_string(lineNo) + ": \"" + value +
                           "\" is not a number");
      }
    };
    bool flag = value != "0" && !value.empty();
    if (key == "refuse")
      f.Refuse = flag;
    else if (key == "reset")
      f.Reset = flag;
    else if (key == "drop_api")
      f.DropApi = flag;
    else if (key == "drop_files")
      f.DropFiles = flag;
    else if (key == "api_status")
      number(f.ApiStatus);
    else if (key == "files_status")
      number(f.FilesStatus);
    else if (key == "empty_answer")
      f.EmptyAnswer = flag;
    else if (key == "no_offers")
      f.NoOffers = flag;
    else if (key == "errcode")
      f.ErrCode = value;
    else if (key == "errmsg")
      f.ErrMsg = value;
    else if (key == "interrcode")
      f.IntErrCode = value;
    else if (key == "dage")
      f.Dage = value;
    else if (key == "phsupp")
      f.PhoneSupport = flag;
    else if (key == "phsupp_number")
      f.PhoneNumber = value;
    else if (key == "cut_after")
      number(f.CutAfter);
    else if (key == "hostile")
      f.Hostile = value;
    else if (key == "wrong_size")
      f.WrongSize = flag;
    else if (key == "wrong_digest")
      f.WrongDigest = flag;
    else if (key == "lower_digest")
      f.LowerDigest = flag;
    else if (key == "slow")
      number(f.Slow);
    else if (key == "no_length")
      f.NoLength = flag;
    else if (key == "ignore_range")
      f.IgnoreRange = flag;
    else if (key == "no_gzip")
      f.NoGzip = flag;
    else if (key == "times")
      number(f.Times);
    else
      warnings.push_back("faults line " + std::to_string(lineNo) + ": unknown key \"" + key + "\"");
  }
  return f;
}

TFaults TFaultStore::Reload() {
  std::optional<std::string> text;
  std::ifstream in(FPath, std::ios::binary);
  if (in) {
    std::ostringstream ss;
    ss << in.rdbuf();
    text = ss.str();
  }
  if (text != FText) {
    FText = text;
    FUsed = 0;
    std::vector<std::string> warnings;
    FFaults = text ? ParseFaults(*text, warnings) : TFaults();
    for (const auto& w : warnings) std::cerr << "zel-refservice: " << w << std::endl;
  }
  return FFaults;
}

TFaults TFaultStore::ForRequest() {
  std::lock_guard<std::mutex> hold(FLock);
  TFaults f = Reload();
  if (f.Times >= 0) {
    if (FUsed >= f.Times) return TFaults();
    ++FUsed;
  }
  return f;
}

bool TFaultStore::RefuseNow() {
  std::lock_guard<std::mutex> hold(FLock);
  TFaults f = Reload();
  return f.Refuse && (f.Times < 0 || FUsed < f.Times);
}

}  // namespace zel::refsvc
