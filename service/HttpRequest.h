#pragma once
// One HTTP exchange over WinInet, run synchronously on the calling thread: a form post to the
// driver service, or an archive download that resumes from its ".part" file.
#include <cstdint>
#include <functional>
#include <string>

#include "service/HttpProxy.h"

namespace zel {

enum TReqMethod { rmPOST = 0, rmGET = 1 };

// Failure codes of RunQuery (ReqErrCode).
constexpr int kReqErrInternetOpen = 61;
constexpr int kReqErrConnect = 62;
constexpr int kReqErrOpenRequest = 63;
constexpr int kReqErrSend = 64;
constexpr int kReqErrHttpStatus = 65;
// The answer broke a limit or its own framing (a status or length that is no number, more bytes
// than allowed, a gzip body inflating beyond its cap, too slow, shorter than announced): the
// service's fault, unlike 61..64, which say it could not be reached.
constexpr int kReqErrAnswer = 66;

// Limits of an answer held in memory: far above any real answer of the service (tens of
// kilobytes), far below what hurts a 32-bit process.
constexpr uint64_t kMaxAnswerBytes = 16u << 20;
constexpr size_t kMaxInflatedBytes = 32u << 20;
// One exchange whose answer is held in memory ends within this time, body included.
constexpr int kAnswerDeadlineMs = 60000;
// A download is cut when fewer than this many bytes arrive in any such window.
constexpr uint64_t kLowSpeedBytes = 1024;
constexpr int kLowSpeedWindowMs = 30000;
// No driver archive is this large; an announced size beyond it is refused unfetched.
constexpr int64_t kMaxArchiveBytes = int64_t(4) << 30;

class THTTPRequest;
class TInetHandle;
// Called after every piece of the body taken in, with the bytes held so far (resumed included) and the
// expected total (0 when the answer has no Content-Length).
using THTTPRequestProgressProc =
    std::function<void(THTTPRequest& sender, uint64_t bytesReaded, uint64_t totalBytes)>;

class THTTPRequest {
 public:
  THTTPRequest() = default;
  THTTPRequest(const THTTPRequest&) = delete;
  THTTPRequest& operator=(const THTTPRequest&) = delete;

  void SetReqURL(const std::wstring& url) { FReqURL = url; }
  void SetReqMethod(TReqMethod m) { FReqMethod = m; }
  void SetPostData(const std::string& body) { FPostData = body; }
  void SetConnTimeOut(int ms) { FConnTimeOut = ms; }
  void SetSaveToFile(bool on) { FSaveToFile = on; }
  void SetFileName(const std::wstring& name) { FFileName = name; }
  void SetOnProgress(THTTPRequestProgressProc proc) { FHTTPRequestProgress = std::move(proc); }
  // Goes through this proxy; without one (the default) it connects directly.
  void SetProxy(const THTTPProxy& proxy) { FProxy = proxy; }
  // Stops the read loop after the current chunk (normally set from the progress callback).
  void SetTerminate(bool on) { FTerminate = on; }
  // The longest an exchange whose answer is held in memory may take, from connecting to the
  // end of the body (0: no limit). Downloads are bounded by SetLowSpeed instead: a large
  // archive on a slow line is legitimate.
  void SetDeadline(int ms) { FDeadlineMs = ms; }
  // A download is cut when fewer than `bytes` arrive within `ms` (0: no limit).
  void SetLowSpeed(uint64_t bytes, int ms) {
    FLowSpeedBytes = bytes;
    FLowSpeedMs = ms;
  }
  // The archive size the offer announced: the body may not exceed it by more than a margin.
  // A negative size or one beyond kMaxArchiveBytes is refused before anything is fetched.
  void SetAnnouncedSize(int64_t bytes) {
    FAnnouncedSize = bytes;
    FHasAnnouncedSize = true;
  }

  // Network failures and answers that break a limit come back only as ReqErrCode/ReqErrMsg
  // (61..66); raises EOSError when the ".part" file cannot be written.
  //
  // A download (SaveToFile with a FileName) streams the body into FileName + ".part" as it
  // arrives; an existing ".part" is resumed with a Range request and appended to on status
  // 206, started over on any other success status. The ".part" becomes FileName (replacing
  // it) when the bytes held equal the expected total, or, for an answer without a length, when
  // the server ended the body normally; otherwise the ".part" stays. On a status of 400 or
  // more the files are left as they were and the error page is kept in OutStream.
  void RunQuery();

  int ReqErrCode() const { return FReqErrCode; }
  const std::wstring& ReqErrMsg() const { return FReqErrMsg; }
  uint32_t HttpAnswCode() const { return FHTTPAnswCode; }
  const std::wstring& HttpAnswText() const { return FHTTPAnswText; }
  bool Terminate() const { return FTerminate; }
  // The answer body as received (empty for a download that went to its file).
  const std::string& OutStream() const { return FOutStream; }
  // The body as text: a gzip member (Content-Encoding exactly "gzip") is decoded first and
  // replaces OutStream (EDecompressError when it fails its checks or inflates beyond
  // kMaxInflatedBytes), then UTF-8 is decoded.
  std::wstring ReqAnswerStr();

 private:
  void ReadBody(TInetHandle& root, TInetHandle& connection, TInetHandle& request, void* file,
                uint64_t limit);
  void Fail(int code, const std::wstring& msg);

  std::wstring FReqURL;
  TReqMethod FReqMethod = rmPOST;
  std::string FPostData;
  int FConnTimeOut = 2000;
  int FReqErrCode = 0;
  std::wstring FReqErrMsg;
  bool FTerminate = false;
  bool FSaveToFile = false;
  std::wstring FFileName;
  uint32_t FHTTPAnswCode = 0;
  std::wstring FHTTPAnswText;
  std::string FOutStream;
  THTTPRequestProgressProc FHTTPRequestProgress;
  THTTPProxy FProxy;
  bool FAnswGzipped = false;
  int64_t FContentLength = -1;
  uint64_t FProgTotalBytes = 0;
  uint64_t FProgBytesReaded = 0;
  int FDeadlineMs = kAnswerDeadlineMs;
  uint64_t FLowSpeedBytes = kLowSpeedBytes;
  int FLowSpeedMs = kLowSpeedWindowMs;
  int64_t FAnnouncedSize = 0;
  bool FHasAnnouncedSize = false;
  uint32_t FStartTick = 0;
  bool FBodyEnded = false;  // the server ended the body itself (not cut, stopped or failed)
};

}  // namespace zel
