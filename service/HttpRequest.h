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

class THTTPRequest;
// Called after every read with the body bytes held so far (resumed bytes included) and the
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

  // Network failures come back only as ReqErrCode/ReqErrMsg (61..65). Raises EConvertError
  // when the status or Content-Length is not a decimal number, and EOSError when the
  // ".part" file cannot be written.
  //
  // A download (SaveToFile with a FileName) streams the body into FileName + ".part" as it
  // arrives; an existing ".part" is resumed with a Range request and appended to on status
  // 206, started over on any other success status. When the bytes held equal the expected
  // total the ".part" becomes FileName (replacing it); otherwise the ".part" stays. On a status
  // of 400 or more the files are left as they were and the error page is kept in OutStream.
  void RunQuery();

  int ReqErrCode() const { return FReqErrCode; }
  const std::wstring& ReqErrMsg() const { return FReqErrMsg; }
  uint32_t HttpAnswCode() const { return FHTTPAnswCode; }
  const std::wstring& HttpAnswText() const { return FHTTPAnswText; }
  bool Terminate() const { return FTerminate; }
  // The answer body as received (empty for a download that went to its file).
  const std::string& OutStream() const { return FOutStream; }
  // The body as text: a gzip member (Content-Encoding exactly "gzip") is decoded first and
  // replaces OutStream (EDecompressError when it fails its checks), then UTF-8 is decoded.
  std::wstring ReqAnswerStr();

 private:
  void ReadBody(void* request, void* file);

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
};

}  // namespace zel
