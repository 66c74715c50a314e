#include "service/HttpRequest.h"

#include <windows.h>
#include <wininet.h>

#include <memory>
#include <vector>

#include "core/text/Convert.h"
#include "core/win/Error.h"
#include "core/win/Handle.h"
#include "core/win/InetHandle.h"
#include "core/win/Lock.h"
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

// Milliseconds since `start`, right across the wrap of the tick count.
uint32_t Elapsed(uint32_t start) { return static_cast<uint32_t>(GetTickCount()) - start; }

std::wstring MiB(uint64_t bytes) { return std::to_wstring(bytes >> 20) + L" MiB"; }

// Sending and reading the answer's head, on a thread of its own. A server that trickles its
// head a byte at a time keeps HttpSendRequestW busy for as long as it likes, and closing the
// handles from another thread does not end the call under Wine. So the caller waits for the
// thread only until its deadline; a late thread finishes alone and closes the handles itself.
class TSendJob {
 public:
  TSendJob(TInetHandle& root, TInetHandle& connection, TInetHandle& request, std::wstring headers,
           std::string body)
      : FRoot(std::move(root)),
        FConnection(std::move(connection)),
        FRequest(std::move(request)),
        FHeaders(std::move(headers)),
        FBody(std::move(body)),
        FDone(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

  // Starts the thread; false when it cannot start (then the job is the caller's alone).
  bool Start() {
    if (!FDone.IsValid()) return false;
    InterlockedIncrement(&FRefs);  // the thread's, before it can run and let go of it
    THandle thread(CreateThread(nullptr, 0, Proc, this, 0, nullptr));
    if (!thread.IsValid()) {
      InterlockedDecrement(&FRefs);
      return false;
    }
    return true;
  }
  void RunHere() { Send(); }

  // True when the send ended within `ms` (after RunHere: at once); the handles go back to
  // the owners and Ok/Error tell the outcome.
  bool Wait(DWORD ms, TInetHandle& root, TInetHandle& connection, TInetHandle& request) {
    if (FDone.IsValid() && WaitForSingleObject(FDone.Get(), ms) != WAIT_OBJECT_0) return false;
    root = std::move(FRoot);
    connection = std::move(FConnection);
    request = std::move(FRequest);
    return true;
  }
  BOOL Ok() const { return FOk; }
  DWORD Error() const { return FError; }

  void Release() {
    if (InterlockedDecrement(&FRefs) == 0) delete this;
  }

 private:
  ~TSendJob() = default;

  static DWORD WINAPI Proc(void* self) {
    auto* job = static_cast<TSendJob*>(self);
    job->Send();
    job->Release();
    return 0;
  }

  void Send() {
    // The bodies of this program are ASCII (URL-encoded forms), so they go out byte for byte.
    FOk = HttpSendRequestW(FRequest.Get(), FHeaders.c_str(), static_cast<DWORD>(FHeaders.size()),
                           FBody.empty() ? nullptr : &FBody[0], static_cast<DWORD>(FBody.size()));
    FError = FOk ? 0 : GetLastError();
    if (FDone.IsValid()) SetEvent(FDone.Get());
  }

  volatile LONG FRefs = 1;
  // Closed in reverse: the request first, the root last, as the chain was opened.
  TInetHandle FRoot, FConnection, FRequest;
  std::wstring FHeaders;
  std::string FBody;
  THandle FDone;
  BOOL FOk = FALSE;
  DWORD FError = 0;
};

// Reading the body, on a thread of its own for the same reason: a server that promises more
// than it sends can hold InternetReadFile far beyond the receive time-out under Wine. The
// thread queues what it reads (a bounded amount ahead of the caller); the caller takes it with
// its own deadline and, once it stops caring, leaves the thread to end and close the handles.
// The bytes travel in the blocks the reader read them into: the caller writes each block out
// and hands it back for another read, so no byte is copied on the way.
struct TBodyBlock {
  std::unique_ptr<char[]> Data{new char[kBufferSize]};
  DWORD Size = 0;
};
using TBodyBlocks = std::vector<TBodyBlock>;

class TBodyJob {
 public:
  TBodyJob(TInetHandle& root, TInetHandle& connection, TInetHandle& request)
      : FRoot(std::move(root)),
        FConnection(std::move(connection)),
        FRequest(std::move(request)),
        FSignal(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

  // Starts the thread; when it cannot start, the body is read here and now.
  void Start() {
    InterlockedIncrement(&FRefs);  // the thread's, before it can run and let go of it
    THandle thread(FSignal.IsValid() ? CreateThread(nullptr, 0, Proc, this, 0, nullptr) : nullptr);
    if (!thread.IsValid()) {
      InterlockedDecrement(&FRefs);
      Read();
    }
  }

  // Waits up to ms for bytes or the end, and hands over the blocks that have arrived in
  // `out` (which the caller passes empty). True once the body has ended (`ended`: the server
  // ended it, rather than a failure).
  bool Take(DWORD ms, TBodyBlocks& out, bool& ended) {
    bool waiting;
    {
      TLocked lock(FLock);
      waiting = FBlocks.empty() && !FDone;
      FTakerWaits = waiting;
    }
    if (waiting && FSignal.IsValid()) WaitForSingleObject(FSignal.Get(), ms);
    bool wake;
    bool done;
    {
      TLocked lock(FLock);
      FTakerWaits = false;
      out.swap(FBlocks);
      FQueued = 0;
      ended = FEnded;
      done = FDone;
      wake = FReaderWaits;
      FReaderWaits = false;
    }
    if (wake && FRoom.IsValid()) SetEvent(FRoom.Get());
    return done;
  }

  // Blocks the caller has written out, for the reader's next reads.
  void GiveBack(TBodyBlocks& blocks) {
    TLocked lock(FLock);
    for (TBodyBlock& b : blocks)
      if (FFree.size() < kSpareBlocks) FFree.push_back(std::move(b));
    blocks.clear();
  }

  // The caller is done with the body: the thread stops after its current read.
  void Stop() {
    InterlockedExchange(&FStop, 1);
    if (FRoom.IsValid()) SetEvent(FRoom.Get());
  }

  void Release() {
    if (InterlockedDecrement(&FRefs) == 0) delete this;
  }

 private:
  ~TBodyJob() = default;

  static DWORD WINAPI Proc(void* self) {
    auto* job = static_cast<TBodyJob*>(self);
    job->Read();
    job->Release();
    return 0;
  }

  // Waits while the caller is a bounded amount behind. Each side wakes the other only when
  // that one waits: under Wine every signal is a round trip to the server.
  void WaitForRoom() {
    for (;;) {
      {
        TLocked lock(FLock);
        FReaderWaits = FQueued >= kQueueLimit && FStop == 0;
        if (!FReaderWaits) return;
      }
      if (FRoom.IsValid())
        WaitForSingleObject(FRoom.Get(), kRoomPollMs);
      else
        Sleep(5);
    }
  }

  TBodyBlock SpareBlock() {
    TLocked lock(FLock);
    if (FFree.empty()) return TBodyBlock();
    TBodyBlock b = std::move(FFree.back());
    FFree.pop_back();
    return b;
  }

  void Read() {
    TBodyBlock block = SpareBlock();
    bool ended = false;
    // A read that filled its whole buffer within a second is part of a stream: the next read
    // goes without asking what has arrived. Under Wine each question refills WinINet's buffer
    // on its own and costs a third of the read; a trickle is caught by the first short or slow
    // read, and an end by the question asked then.
    bool streaming = false;
    while (FStop == 0) {
      // A bounded amount ahead of the caller.
      WaitForRoom();
      DWORD available = 0;
      bool queried = false;
      for (int tries = 1; tries <= kAttempts && FStop == 0 && !streaming; ++tries) {
        if (InternetQueryDataAvailable(FRequest.Get(), &available, 0, 0)) {
          queried = true;
          break;
        }
        if (tries < kAttempts) Sleep(kSleepTime);
      }
      if (FStop != 0) break;
      // A trickle is taken as it comes, so that the caller sees its bytes within its window; a
      // stream (WinINet holds up to 8 KiB ready) in large pieces, each read being costly.
      const DWORD want = queried && available > 0 && available < kStreamingBytes ? available
                                                                                 : kBufferSize;
      const DWORD started = GetTickCount();
      DWORD got = 0;
      if (!InternetReadFile(FRequest.Get(), block.Data.get(), want, &got)) break;
      if (got == 0) {
        if (streaming) {
          streaming = false;
          continue;
        }
        ended = queried;
        break;
      }
      streaming = got == kBufferSize && GetTickCount() - started < kStreamingReadMs;
      bool wake;
      {
        TLocked lock(FLock);
        block.Size = got;
        FBlocks.push_back(std::move(block));
        FQueued += got;
        wake = FTakerWaits;
        FTakerWaits = false;
      }
      if (wake && FSignal.IsValid()) SetEvent(FSignal.Get());
      block = SpareBlock();
    }
    {
      TLocked lock(FLock);
      FDone = true;
      FEnded = ended;
    }
    if (FSignal.IsValid()) SetEvent(FSignal.Get());
  }

  static constexpr size_t kQueueLimit = 16 * kBufferSize;
  static constexpr size_t kSpareBlocks = 17;
  // A stop signals the room too; the poll only bounds a wait whose signal was missed.
  static constexpr DWORD kRoomPollMs = 200;
  static constexpr DWORD kStreamingBytes = 4096;
  static constexpr DWORD kStreamingReadMs = 1000;

  volatile LONG FRefs = 1;
  volatile LONG FStop = 0;
  // Closed in reverse: the request first, the root last, as the chain was opened.
  TInetHandle FRoot, FConnection, FRequest;
  THandle FSignal;  // bytes or the end, for a waiting caller
  THandle FRoom{CreateEventW(nullptr, FALSE, FALSE, nullptr)};  // room, for a waiting reader
  TCriticalSection FLock;
  TBodyBlocks FBlocks;  // read, not yet taken
  size_t FQueued = 0;   // their bytes
  TBodyBlocks FFree;    // written out, ready for another read
  bool FDone = false;
  bool FEnded = false;
  bool FTakerWaits = false;
  bool FReaderWaits = false;
};

// Closing a request whose body was not read can block while WinINet drains it: a refused
// answer is closed on a thread of its own.
void CloseInBackground(TInetHandle& root, TInetHandle& connection, TInetHandle& request) {
  auto* job = new TBodyJob(root, connection, request);
  job->Stop();
  job->Start();
  job->Release();
}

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

  TInetHandle root(OpenSession(FProxy));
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
  SetProxyLogin(connection.Get(), FProxy);

  // Nothing goes into WinINet's cache: every answer is fetched anew (RELOAD); an answer to a
  // form post is the user's own (the offers for this machine) and never asked for again; a
  // download keeps its own part file, and the cache would hold a second copy of every archive
  // (a file and an index entry per request, and the disk space of the archive once more).
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_KEEP_CONNECTION |
                INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_NO_CACHE_WRITE;
  if (url.Secure) flags |= INTERNET_FLAG_SECURE;
  TInetHandle request(HttpOpenRequestW(connection.Get(), verb, url.Uri.c_str(), L"HTTP/1.0",
                                       nullptr, nullptr, flags, 0));
  if (!request.IsValid()) {
    FReqErrCode = kReqErrOpenRequest;
    FReqErrMsg = L"URL init error(" + std::to_wstring(GetLastError()) + L")";
    return;
  }
  SetTimeouts(root.Get(), waitMs);

  // The head must arrive within the answer's deadline (in memory) or the stall window (a
  // download); whatever time it takes counts against the deadline of the body as well.
  const bool hasBody = FReqMethod != rmGET && !FPostData.empty();
  const int headMs = !download ? FDeadlineMs : FLowSpeedMs > 0 ? 2 * FLowSpeedMs : 0;
  auto* job = new TSendJob(root, connection, request, headers,
                           hasBody ? FPostData : std::string());
  bool sent = true;
  if (headMs > 0 && job->Start()) {
    sent = job->Wait(static_cast<DWORD>(headMs), root, connection, request);
  } else {
    job->RunHere();
    job->Wait(INFINITE, root, connection, request);
  }
  const BOOL sendOk = job->Ok();
  const DWORD sendError = job->Error();
  job->Release();
  if (!sent) {
    Fail(kReqErrAnswer, L"No answer head within " + std::to_wstring(headMs) + L" ms");
    return;
  }
  if (!sendOk) {
    FReqErrCode = kReqErrSend;
    FReqErrMsg = L"Send Request error (C:" + std::to_wstring(sendError) + L")";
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
    CloseInBackground(root, connection, request);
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
      CloseInBackground(root, connection, request);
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
    CloseInBackground(root, connection, request);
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
  ReadBody(root, connection, request, file.IsValid() ? file.Get() : nullptr, limit);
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

void THTTPRequest::ReadBody(TInetHandle& root, TInetHandle& connection, TInetHandle& request,
                            void* file, uint64_t limit) {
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
  // How long one wait for bytes may last before the limits are looked at again.
  auto waitMs = [&]() -> DWORD {
    if (inMemory) {
      if (FDeadlineMs <= 0) return INFINITE;
      const uint32_t spent = Elapsed(FStartTick);
      return spent >= static_cast<uint32_t>(FDeadlineMs) ? 0 : FDeadlineMs - spent;
    }
    return FLowSpeedMs > 0 ? static_cast<DWORD>(FLowSpeedMs) : INFINITE;
  };

  auto* job = new TBodyJob(root, connection, request);
  job->Start();
  TBodyBlocks blocks;
  for (;;) {
    bool ended = false;
    const bool done = job->Take(waitMs(), blocks, ended);
    uint64_t size = 0;
    for (const TBodyBlock& b : blocks) size += b.Size;
    if (size > 0) {
      // More than the length announced: the framing is broken. WinINet under Wine hands on the
      // rest of a gzip-encoded body that runs past its Content-Length.
      if (FContentLength >= 0 && FProgBytesReaded + size > FProgTotalBytes) {
        Fail(kReqErrAnswer, L"Answer longer than its Content-Length of " +
                                std::to_wstring(FContentLength) + L" bytes");
        break;
      }
      if (FProgBytesReaded + size > limit) {
        Fail(kReqErrAnswer, L"Answer larger than " + (limit >= (1u << 20) ? MiB(limit)
                                                          : std::to_wstring(limit) + L" bytes"));
        break;
      }
      for (const TBodyBlock& b : blocks) {
        if (file != nullptr)
          WriteAll(file, b.Data.get(), b.Size);
        else
          FOutStream.append(b.Data.get(), b.Size);
      }
      job->GiveBack(blocks);
      FProgBytesReaded += size;
      windowBytes += size;
      if (FHTTPRequestProgress) FHTTPRequestProgress(*this, FProgBytesReaded, FProgTotalBytes);
      if (FTerminate) break;
    }
    if (done) {
      FBodyEnded = ended;
      break;
    }
    if (tooSlow()) break;
  }
  job->Stop();
  job->Release();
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
