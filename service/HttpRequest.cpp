#include "service/HttpRequest.h"

#include <windows.h>
#include <wininet.h>

#include <vector>

#include "core/text/Convert.h"
#include "core/win/Error.h"
#include "core/win/Handle.h"
#include "service/InetHandle.h"
#include "service/formats/RequestUrl.h"
#include "service/formats/TextNum.h"
#include "service/formats/Zlib.h"

namespace zel {
namespace {

constexpr DWORD kBufferSize = 1026;
constexpr DWORD kSleepTime = 500;
constexpr int kAttempts = 10;

const wchar_t kAgent[] = L"Mozilla/5.0 WinInet";
const wchar_t kBaseHeaders[] =
    L"Accept-Language: en\r\nAccept-Charset: iso-8859-1, utf-8, utf-16, *;q=0.1\r\n"
    L"Accept-Encoding: gzip\r\n";
const wchar_t kFormContentType[] = L"Content-Type: application/x-www-form-urlencoded\r\n";

void SetTimeouts(HINTERNET root, int ms) {
  DWORD value = static_cast<DWORD>(ms);
  for (DWORD option : {DWORD(INTERNET_OPTION_CONNECT_TIMEOUT),
                       DWORD(INTERNET_OPTION_RECEIVE_TIMEOUT), DWORD(INTERNET_OPTION_SEND_TIMEOUT)})
    InternetSetOptionW(root, option, &value, sizeof(value));
}

// One answer header as text; empty when the query fails (the header is absent).
std::wstring QueryHeader(HINTERNET request, DWORD what) {
  wchar_t buf[2049] = L"";
  DWORD size = sizeof(buf) - sizeof(wchar_t);
  DWORD index = 0;
  if (!HttpQueryInfoW(request, what, buf, &size, &index)) return L"";
  return std::wstring(buf, size / sizeof(wchar_t));
}

bool PartFileSize(const std::wstring& path, uint64_t& size) {
  WIN32_FILE_ATTRIBUTE_DATA fad;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &fad)) return false;
  if (fad.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
  size = (static_cast<uint64_t>(fad.nFileSizeHigh) << 32) | fad.nFileSizeLow;
  return true;
}

void WriteAll(HANDLE file, const char* data, DWORD size) {
  DWORD written = 0;
  if (!WriteFile(file, data, size, &written, nullptr) || written != size)
    RaiseLastOSError(L"WriteFile");
}

// The session: through the proxy when one is given, else direct. "<-loopback>" keeps WinInet
// from quietly going around the proxy for a service on this machine.
HINTERNET OpenSession(const THTTPProxy& proxy) {
  if (!proxy.IsSet())
    return InternetOpenW(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  return InternetOpenW(kAgent, INTERNET_OPEN_TYPE_PROXY, proxy.Address().c_str(), L"<-loopback>",
                       0);
}

// The proxy's login goes on the connection, where WinInet answers the proxy's challenge.
void SetProxyLogin(HINTERNET connection, const THTTPProxy& proxy) {
  if (!proxy.IsSet() || proxy.User.empty()) return;
  InternetSetOptionW(connection, INTERNET_OPTION_PROXY_USERNAME,
                     const_cast<wchar_t*>(proxy.User.c_str()),
                     static_cast<DWORD>(proxy.User.size() + 1));
  InternetSetOptionW(connection, INTERNET_OPTION_PROXY_PASSWORD,
                     const_cast<wchar_t*>(proxy.Password.c_str()),
                     static_cast<DWORD>(proxy.Password.size() + 1));
}

}  // namespace

void THTTPRequest::RunQuery() {
  const TRequestURL url = SplitRequestURL(FReqURL);
  FReqErrCode = 0;
  FReqErrMsg.clear();
  FHTTPAnswCode = 0;
  FHTTPAnswText.clear();
  FAnswGzipped = false;
  FContentLength = -1;
  FProgBytesReaded = 0;
  FProgTotalBytes = 0;
  FOutStream.clear();

  const bool download = FSaveToFile && !FFileName.empty();
  const std::wstring partFile = FFileName + L".part";
  uint64_t resumeSize = 0;
  const bool resume = download && PartFileSize(partFile, resumeSize);

  const wchar_t* verb = FReqMethod == rmGET ? L"GET" : L"POST";
  std::wstring headers = kBaseHeaders;
  if (FReqMethod != rmGET) headers += kFormContentType;
  if (resume) headers += L"Range: bytes=" + std::to_wstring(resumeSize) + L"-\r\n";

  TInetHandle root(OpenSession(FProxy));
  if (!root.IsValid()) {
    FReqErrCode = kReqErrInternetOpen;
    FReqErrMsg = L"Internet context init error(" + std::to_wstring(GetLastError()) + L")";
    return;
  }
  SetTimeouts(root.Get(), FConnTimeOut);

  TInetHandle connection(InternetConnectW(root.Get(), url.Host.c_str(), url.Port, nullptr,
                                          nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection.IsValid()) {
    FReqErrCode = kReqErrConnect;
    FReqErrMsg = L"Host init error(" + std::to_wstring(GetLastError()) + L")";
    return;
  }
  SetProxyLogin(connection.Get(), FProxy);

  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_PRAGMA_NOCACHE;
  if (url.Secure) flags |= INTERNET_FLAG_SECURE;
  TInetHandle request(HttpOpenRequestW(connection.Get(), verb, url.Uri.c_str(), L"HTTP/1.0",
                                       nullptr, nullptr, flags, 0));
  if (!request.IsValid()) {
    FReqErrCode = kReqErrOpenRequest;
    FReqErrMsg = L"URL init error(" + std::to_wstring(GetLastError()) + L")";
    return;
  }
  SetTimeouts(root.Get(), FConnTimeOut);

  // The bodies of this program are ASCII (URL-encoded forms), so they go out byte for byte.
  const bool hasBody = FReqMethod != rmGET && !FPostData.empty();
  if (!HttpSendRequestW(request.Get(), headers.c_str(), static_cast<DWORD>(headers.size()),
                        hasBody ? const_cast<char*>(FPostData.data()) : nullptr,
                        hasBody ? static_cast<DWORD>(FPostData.size()) : 0)) {
    FReqErrCode = kReqErrSend;
    FReqErrMsg = L"Send Request error (C:" + std::to_wstring(GetLastError()) + L")";
    return;
  }

  const int32_t status = StrToInt(QueryHeader(request.Get(), HTTP_QUERY_STATUS_CODE));
  FHTTPAnswCode = static_cast<uint32_t>(status);
  FHTTPAnswText = QueryHeader(request.Get(), HTTP_QUERY_STATUS_TEXT);
  FAnswGzipped = QueryHeader(request.Get(), HTTP_QUERY_CONTENT_ENCODING) == L"gzip";
  const std::wstring length = QueryHeader(request.Get(), HTTP_QUERY_CONTENT_LENGTH);
  FContentLength = length.empty() ? -1 : StrToInt64(length);
  FProgTotalBytes = FContentLength < 0 ? 0 : static_cast<uint64_t>(FContentLength);

  if (status >= 400) {
    FReqErrCode = kReqErrHttpStatus;
    FReqErrMsg = L"HTTP error: " + std::to_wstring(status) + L"-" + FHTTPAnswText;
  }

  // An error page is no part of the archive: it stays in memory and the files are kept for a
  // later resume.
  THandle file;
  if (download && status < 400) {
    if (status == 206 && resume) {
      file.Attach(CreateFileW(partFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (!file.IsValid()) RaiseLastOSError(L"CreateFileW");
      LARGE_INTEGER end{};
      if (!SetFilePointerEx(file.Get(), LARGE_INTEGER{}, &end, FILE_END))
        RaiseLastOSError(L"SetFilePointerEx");
      FProgBytesReaded = static_cast<uint64_t>(end.QuadPart);
      FProgTotalBytes += FProgBytesReaded;
    } else {
      // No resume, or a server that ignored the range: the file starts over.
      file.Attach(CreateFileW(partFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (!file.IsValid()) RaiseLastOSError(L"CreateFileW");
    }
  }

  ReadBody(request.Get(), file.IsValid() ? file.Get() : nullptr);

  request.Close();
  connection.Close();
  root.Close();

  if (file.IsValid()) {
    file.Close();
    if (FProgBytesReaded == FProgTotalBytes &&
        !MoveFileExW(partFile.c_str(), FFileName.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
      RaiseLastOSError(L"MoveFileExW");
  }
}

void THTTPRequest::ReadBody(void* request, void* file) {
  std::vector<char> buf(kBufferSize);
  for (;;) {
    DWORD available = 0;
    for (int tries = 1; tries <= kAttempts; ++tries) {
      if (InternetQueryDataAvailable(request, &available, 0, 0)) break;
      if (tries < kAttempts) Sleep(kSleepTime);
    }
    DWORD got = 0;
    if (!InternetReadFile(request, buf.data(), kBufferSize, &got) || got == 0) break;
    if (file != nullptr)
      WriteAll(file, buf.data(), got);
    else
      FOutStream.append(buf.data(), got);
    FProgBytesReaded += got;
    if (FHTTPRequestProgress) FHTTPRequestProgress(*this, FProgBytesReaded, FProgTotalBytes);
    if (FTerminate) break;
  }
}

std::wstring THTTPRequest::ReqAnswerStr() {
  if (FOutStream.empty()) return L"";
  if (FAnswGzipped) {
    FOutStream = GzipDecode(FOutStream);
    FAnswGzipped = false;
  }
  return Utf8ToWide(FOutStream);
}

}  // namespace zel
