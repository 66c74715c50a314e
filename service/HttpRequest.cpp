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

// Each read is a costly call under Wine: large pieces, sized by what has arrived, so that a
// slow server is still checked against the limits after every few bytes.
constexpr DWORD kBufferSize = 64 * 1024;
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

// Milliseconds since `start`, right across the wrap of the tick count.
uint32_t Elapsed(uint32_t start) { return static_cast<uint32_t>(GetTickCount()) - start; }

std::wstring MiB(uint64_t bytes) { return std::to_wstring(bytes >> 20) + L" MiB"; }

}  // namespace

void THTTPRequest::Fail(int code, const std::wstring& msg) {
  FReqErrCode = code;
  FReqErrMsg = msg;
}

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
  FBodyEnded = false;
  FStartTick = static_cast<uint32_t>(GetTickCount());

  const bool download = FSaveToFile && !FFileName.empty();
  if (download && FHasAnnouncedSize && (FAnnouncedSize < 0 || FAnnouncedSize > kMaxArchiveBytes)) {
    Fail(kReqErrAnswer, L"Announced size refused: " + std::to_wstring(FAnnouncedSize));
    return;
  }
  // The most body bytes accepted: in memory, the answer cap; in a file, the announced size and
  // a margin for a repacked archive, or the largest archive when none was announced.
  uint64_t limit = kMaxAnswerBytes;
  if (download) {
    const uint64_t announced = static_cast<uint64_t>(FAnnouncedSize);
    limit = FHasAnnouncedSize ? announced + announced / 16 + 65536
                              : static_cast<uint64_t>(kMaxArchiveBytes);
  }
  const std::wstring partFile = FFileName + L".part";
  uint64_t resumeSize = 0;
  const bool resume = download && PartFileSize(partFile, resumeSize);

  const wchar_t* verb = FReqMethod == rmGET ? L"GET" : L"POST";
  std::wstring headers = kBaseHeaders;
  if (FReqMethod != rmGET) headers += kFormContentType;
  if (resume) headers += L"Range: bytes=" + std::to_wstring(resumeSize) + L"-\r\n";

  TInetHandle root(InternetOpenW(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!root.IsValid()) {
    FReqErrCode = kReqErrInternetOpen;
    FReqErrMsg = L"Internet context init error(" + std::to_wstring(GetLastError()) + L")";
    return;
  }
  // No single wait may outlast the deadline of an answer held in memory.
  const int waitMs = !download && FDeadlineMs > 0 && FDeadlineMs < FConnTimeOut ? FDeadlineMs
                                                                                : FConnTimeOut;
  SetTimeouts(root.Get(), waitMs);

  TInetHandle connection(InternetConnectW(root.Get(), url.Host.c_str(), url.Port, nullptr,
                                          nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection.IsValid()) {
    FReqErrCode = kReqErrConnect;
    FReqErrMsg = L"Host init error(" + std::to_wstring(GetLastError()) + L")";
    return;
  }

  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_PRAGMA_NOCACHE;
  if (url.Secure) flags |= INTERNET_FLAG_SECURE;
  TInetHandle request(HttpOpenRequestW(connection.Get(), verb, url.Uri.c_str(), L"HTTP/1.0",
                                       nullptr, nullptr, flags, 0));
  if (!request.IsValid()) {
    FReqErrCode = kReqErrOpenRequest;
    FReqErrMsg = L"URL init error(" + std::to_wstring(GetLastError()) + L")";
    return;
  }
  SetTimeouts(root.Get(), waitMs);

  // The bodies of this program are ASCII (URL-encoded forms), so they go out byte for byte.
  const bool hasBody = FReqMethod != rmGET && !FPostData.empty();
  if (!HttpSendRequestW(request.Get(), headers.c_str(), static_cast<DWORD>(headers.size()),
                        hasBody ? const_cast<char*>(FPostData.data()) : nullptr,
                        hasBody ? static_cast<DWORD>(FPostData.size()) : 0)) {
    FReqErrCode = kReqErrSend;
    FReqErrMsg = L"Send Request error (C:" + std::to_wstring(GetLastError()) + L")";
    return;
  }

  // A status or length that is no number is a broken answer, not a fault of this program.
  const std::wstring statusText = QueryHeader(request.Get(), HTTP_QUERY_STATUS_CODE);
  int32_t status = 0;
  try {
    status = StrToInt(statusText);
  } catch (const EConvertError&) {
  }
  if (status < 100 || status > 999) {
    Fail(kReqErrAnswer, L"Bad status: " + statusText.substr(0, 40));
    return;
  }
  FHTTPAnswCode = static_cast<uint32_t>(status);
  FHTTPAnswText = QueryHeader(request.Get(), HTTP_QUERY_STATUS_TEXT);
  FAnswGzipped = QueryHeader(request.Get(), HTTP_QUERY_CONTENT_ENCODING) == L"gzip";
  const std::wstring length = QueryHeader(request.Get(), HTTP_QUERY_CONTENT_LENGTH);
  if (!length.empty()) {
    try {
      FContentLength = StrToInt64(length);
    } catch (const EConvertError&) {
      FContentLength = -2;
    }
    if (FContentLength < 0) {
      Fail(kReqErrAnswer, L"Bad Content-Length: " + length.substr(0, 40));
      return;
    }
  }
  FProgTotalBytes = FContentLength < 0 ? 0 : static_cast<uint64_t>(FContentLength);

  if (status >= 400) {
    FReqErrCode = kReqErrHttpStatus;
    FReqErrMsg = L"HTTP error: " + std::to_wstring(status) + L"-" + FHTTPAnswText;
  }
  // An error page is held in memory, whatever the request.
  const bool toFile = download && status < 400;
  if (!toFile) limit = kMaxAnswerBytes;
  const uint64_t resumed = toFile && status == 206 && resume ? resumeSize : 0;
  if (FContentLength >= 0 && resumed + static_cast<uint64_t>(FContentLength) > limit) {
    Fail(kReqErrAnswer, L"Answer too large: " + std::to_wstring(FContentLength) + L" bytes");
    return;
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

  if (!toFile && FContentLength > 0) FOutStream.reserve(static_cast<size_t>(FContentLength));
  ReadBody(request.Get(), file.IsValid() ? file.Get() : nullptr, limit);
  // A body shorter than its length: an answer in memory is unusable; a download keeps its
  // ".part" for the next run to resume.
  if (FReqErrCode == 0 && !toFile && !FTerminate && FContentLength >= 0 &&
      FProgBytesReaded < FProgTotalBytes)
    Fail(kReqErrAnswer, L"Answer ended after " + std::to_wstring(FProgBytesReaded) + L" of " +
                            std::to_wstring(FProgTotalBytes) + L" bytes");

  request.Close();
  connection.Close();
  root.Close();

  if (file.IsValid()) {
    file.Close();
    const bool complete = FContentLength >= 0 ? FProgBytesReaded == FProgTotalBytes
                                              : FBodyEnded && FReqErrCode == 0;
    if (complete &&
        !MoveFileExW(partFile.c_str(), FFileName.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
      RaiseLastOSError(L"MoveFileExW");
  }
}

void THTTPRequest::ReadBody(void* request, void* file, uint64_t limit) {
  std::vector<char> buf(kBufferSize);
  const bool inMemory = file == nullptr;
  uint32_t windowStart = static_cast<uint32_t>(GetTickCount());
  uint64_t windowBytes = 0;
  // After every wait: the limits that keep a slow or endless server from holding the client.
  auto tooSlow = [&]() -> bool {
    if (inMemory) {
      if (FDeadlineMs > 0 && Elapsed(FStartTick) >= static_cast<uint32_t>(FDeadlineMs)) {
        Fail(kReqErrAnswer, L"Answer not complete within " + std::to_wstring(FDeadlineMs) + L" ms");
        return true;
      }
      return false;
    }
    if (FLowSpeedMs <= 0 || Elapsed(windowStart) < static_cast<uint32_t>(FLowSpeedMs)) return false;
    if (windowBytes < FLowSpeedBytes) {
      Fail(kReqErrAnswer, L"Download slower than " + std::to_wstring(FLowSpeedBytes) +
                              L" bytes in " + std::to_wstring(FLowSpeedMs) + L" ms");
      return true;
    }
    windowStart = static_cast<uint32_t>(GetTickCount());
    windowBytes = 0;
    return false;
  };
  for (;;) {
    DWORD available = 0;
    bool queried = false;
    for (int tries = 1; tries <= kAttempts; ++tries) {
      if (InternetQueryDataAvailable(request, &available, 0, 0)) {
        queried = true;
        break;
      }
      if (tooSlow()) return;
      if (tries < kAttempts) Sleep(kSleepTime);
    }
    if (tooSlow()) return;
    const DWORD want = queried && available > 0 && available < kBufferSize ? available : kBufferSize;
    DWORD got = 0;
    if (!InternetReadFile(request, buf.data(), want, &got)) break;
    if (got == 0) {
      FBodyEnded = queried;
      break;
    }
    if (FProgBytesReaded + got > limit) {
      Fail(kReqErrAnswer, L"Answer larger than " + (limit >= (1u << 20) ? MiB(limit)
                                                        : std::to_wstring(limit) + L" bytes"));
      return;
    }
    if (file != nullptr)
      WriteAll(file, buf.data(), got);
    else
      FOutStream.append(buf.data(), got);
    FProgBytesReaded += got;
    windowBytes += got;
    if (FHTTPRequestProgress) FHTTPRequestProgress(*this, FProgBytesReaded, FProgTotalBytes);
    if (FTerminate) break;
  }
}

std::wstring THTTPRequest::ReqAnswerStr() {
  if (FOutStream.empty()) return L"";
  if (FAnswGzipped) {
    FOutStream = GzipDecode(FOutStream, kMaxInflatedBytes);
    FAnswGzipped = false;
  }
  return Utf8ToWide(FOutStream);
}

}  // namespace zel
