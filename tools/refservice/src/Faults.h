#pragma once
// Faults a test asks for, read from the file "faults" in the state folder before every request:
// one "key=value" per line, "#" starts a comment. Writing the file (or removing it) takes
// effect at the next request; "times=N" limits the faults to the next N requests after the
// file last changed, so a test can break one exchange and let the retry through.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zel::refsvc {

struct TFaults {
  bool Refuse = false;       // refuse=1: stop listening; connections are refused
  bool Reset = false;        // reset=1: accept, then reset the connection unread
  bool DropApi = false;      // drop_api=1: read the post, close without an answer
  bool DropFiles = false;    // drop_files=1: the same for downloads
  int ApiStatus = 0;         // api_status=N: answer posts with this HTTP status
  int FilesStatus = 0;       // files_status=N: answer downloads with this HTTP status
  bool EmptyAnswer = false;  // empty_answer=1: status 200 with an empty body
  bool NoOffers = false;     // no_offers=1: a scan answer without items
  std::optional<std::string> ErrCode, ErrMsg, IntErrCode;  // errcode=, errmsg=, interrcode=
  std::string Dage = "30";                  // dage=: days the client keeps installed-device rows
  bool PhoneSupport = false;                // phsupp=1: phone-support elements and images
  std::string PhoneNumber = "+1-555-0100";  // phsupp_number=
  int64_t CutAfter = -1;                    // cut_after=N: close a download after N body bytes
  bool WrongSize = false;    // wrong_size=1: offers announce one byte more than the archive
  bool WrongDigest = false;  // wrong_digest=1: offers carry a digest of other bytes
  bool LowerDigest = false;  // lower_digest=1: offers carry the digest in lower case
  int64_t Slow = 0;          // slow=N: downloads at about N bytes per second
  bool NoLength = false;     // no_length=1: downloads without Content-Length
  bool IgnoreRange = false;  // ignore_range=1: a ranged download is answered 200 from byte 0
  bool NoGzip = false;       // no_gzip=1: answers never gzip-encoded
  int Times = -1;            // times=N: faults hold for the next N requests only
  std::string Hostile;       // hostile=MODE: a misbehaving answer to posts (see Hostile.h)
};

// Parses the file text; unknown keys and bad numbers are reported in warnings and skipped.
TFaults ParseFaults(const std::string& text, std::vector<std::string>& warnings);

class TFaultStore {
 public:
  explicit TFaultStore(std::string path) : FPath(std::move(path)) {}
  // The faults for one request (counted against "times").
  TFaults ForRequest();
  // Whether the listener should be closed right now; counts nothing.
  bool RefuseNow();

 private:
  TFaults Reload();  // with FLock held
  std::string FPath;
  std::mutex FLock;
  std::optional<std::string> FText;
  TFaults FFaults;
  int FUsed = 0;
};

}  // namespace zel::refsvc
