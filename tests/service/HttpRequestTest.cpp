#include "service/HttpRequest.h"

#include <gtest/gtest.h>
#include <wininet.h>
#include <zlib.h>

#include <vector>

#include "core/win/LiveCount.h"
#include "service/formats/Zlib.h"
#include "tests/service/LocalHttpServer.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

using test::HttpReply;
using test::TLocalHttpServer;
using test::TServedReply;
using test::TServedRequest;

std::string Pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

std::string Gzip(const std::string& data) {
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST(HttpRequest, PostSendsTheProtocolHeadersAndBodyAndDecodesUtf8) {
  TLocalHttpServer server([](const TServedRequest&) {
    return HttpReply(200, "OK", "<errcode>0</errcode> Gr\xC3\xBC\xC3\x9F" "e");
  });
  THTTPRequest req;
  req.SetReqURL(server.URL(L"/api/1/scan?v=1.0&hash=AB"));
  req.SetReqMethod(rmPOST);
  req.SetConnTimeOut(10000);
  req.SetPostData("data=AB%2BC%0D%0A");
  req.RunQuery();

  EXPECT_EQ(req.ReqErrCode(), 0);
  EXPECT_EQ(req.ReqErrMsg(), L"");
  EXPECT_EQ(req.HttpAnswCode(), 200u);
  EXPECT_EQ(req.ReqAnswerStr(), L"<errcode>0</errcode> Gr\u00FC\u00DFe");

  auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Head.substr(0, seen[0].Head.find("\r\n")),
            "POST /api/1/scan?v=1.0&hash=AB HTTP/1.0");
  EXPECT_EQ(seen[0].Header("Accept-Language"), "en");
  EXPECT_EQ(seen[0].Header("Accept-Charset"), "iso-8859-1, utf-8, utf-16, *;q=0.1");
  EXPECT_EQ(seen[0].Header("Accept-Encoding"), "gzip");
  EXPECT_EQ(seen[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(seen[0].Header("User-Agent"), "Mozilla/5.0 WinInet");
  EXPECT_EQ(seen[0].Header("Range"), "");
  EXPECT_EQ(seen[0].Header("Pragma"), "no-cache");
  EXPECT_EQ(seen[0].Body, "data=AB%2BC%0D%0A");
  // The service's answer is the user's own: it is not kept in WinINet's cache.
  DWORD size = 0;
  EXPECT_FALSE(GetUrlCacheEntryInfoW(server.URL(L"/api/1/scan?v=1.0&hash=AB").c_str(), nullptr,
                                     &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(HttpRequest, ErrorStatusIsCode65AndTheBodyIsStillRead) {
  TLocalHttpServer server([](const TServedRequest&) {
    return HttpReply(404, "Not Found", "<html>no such page</html>");
  });
  THTTPRequest req;
  req.SetReqURL(server.URL(L"/missing"));
  req.SetReqMethod(rmGET);
  req.RunQuery();
  EXPECT_EQ(req.ReqErrCode(), kReqErrHttpStatus);
  EXPECT_EQ(req.ReqErrMsg(), L"HTTP error: 404-Not Found");
  EXPECT_EQ(req.HttpAnswCode(), 404u);
  EXPECT_EQ(req.ReqAnswerStr(), L"<html>no such page</html>");
  auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Head.substr(0, 13), "GET /missing ");
  EXPECT_EQ(seen[0].Header("Content-Type"), "");
}

TEST(HttpRequest, NothingListeningIsASendFailure) {
  THTTPRequest req;
  req.SetReqURL(L"http://127.0.0.1:" + std::to_wstring(TLocalHttpServer::FreePort()) + L"/api");
  req.SetConnTimeOut(10000);
  req.SetPostData("data=x");
  req.RunQuery();
  EXPECT_EQ(req.ReqErrCode(), kReqErrSend);
  EXPECT_EQ(req.ReqErrMsg().rfind(L"Send Request error (C:", 0), 0u) << req.ReqErrMsg();
  EXPECT_EQ(req.HttpAnswCode(), 0u);
  EXPECT_EQ(req.ReqAnswerStr(), L"");
}

// The WinInet handles, events, threads and locks of a request are owned: once its background
// reader or closer has ended, none is left, whether the answer was read, refused or never came.
TEST(HttpRequest, RequestsLeaveNoHandleBehind) {
  TLocalHttpServer server([](const TServedRequest& r) {
    return r.Head.rfind("GET /missing", 0) == 0 ? HttpReply(404, "Not Found", "gone")
                                                : HttpReply(200, "OK", Pattern(100000));
  });
  const TLiveKind kinds[] = {TLiveKind::InetHandle, TLiveKind::KernelHandle, TLiveKind::Lock};
  auto counts = [&] {
    std::vector<LONG> c;
    for (TLiveKind k : kinds) c.push_back(LiveCount(k));
    return c;
  };
  const std::vector<LONG> before = counts();
  for (const std::wstring& url :
       {server.URL(L"/ok"), server.URL(L"/missing"),
        L"http://127.0.0.1:" + std::to_wstring(TLocalHttpServer::FreePort()) + L"/api"}) {
    SCOPED_TRACE(url);
    THTTPRequest req;
    req.SetReqURL(url);
    req.SetReqMethod(rmGET);
    req.SetConnTimeOut(10000);
    req.RunQuery();
  }
  // The closing threads end on their own; they are waited for, not timed.
  for (int i = 0; i < 200 && counts() != before; ++i) Sleep(50);
  EXPECT_EQ(counts(), before) << "WinInet handles, kernel handles, locks";
}

TEST(HttpRequest, HttpsAddressesAreFetchedOverTls) {
  TLocalHttpServer server([](const TServedRequest&) { return HttpReply(200, "OK", "plain"); });
  THTTPRequest req;
  req.SetReqURL(L"https://127.0.0.1:" + std::to_wstring(server.Port()) + L"/files/a.zip");
  req.SetReqMethod(rmGET);
  req.SetConnTimeOut(5000);
  req.RunQuery();
  // The plain server cannot complete the handshake: what it saw was a TLS record, not a GET.
  EXPECT_EQ(req.ReqErrCode(), kReqErrSend);
  auto seen = server.Requests();
  ASSERT_FALSE(seen.empty());
  ASSERT_FALSE(seen[0].Raw.empty());
  EXPECT_EQ(seen[0].Raw[0], '\x16');
  EXPECT_EQ(seen[0].Raw.find("GET "), std::string::npos);
}

TEST(HttpRequest, OnlyContentEncodingGzipIsDecoded) {
  const std::string text = "<dage>30</dage>";
  struct Case {
    std::string encoding;
    bool decoded;
  } cases[] = {{"gzip", true}, {"GZIP", false}, {"deflate", false}};
  for (const Case& c : cases) {
    TLocalHttpServer server([&](const TServedRequest&) {
      return HttpReply(200, "OK", Gzip(text), "Content-Encoding: " + c.encoding + "\r\n");
    });
    THTTPRequest req;
    req.SetReqURL(server.URL(L"/a"));
    req.RunQuery();
    std::wstring answer = req.ReqAnswerStr();
    if (c.decoded) {
      EXPECT_EQ(answer, L"<dage>30</dage>") << c.encoding;
      EXPECT_EQ(req.OutStream(), text);
    } else {
      EXPECT_EQ(req.OutStream(), Gzip(text)) << c.encoding;
    }
  }
}

TEST(HttpRequest, BrokenGzipAnswerRaisesOnReading) {
  std::string bad = Gzip("some answer text");
  bad[bad.size() - 6] ^= 0x55;  // CRC-32 of the trailer
  TLocalHttpServer server([&](const TServedRequest&) {
    return HttpReply(200, "OK", bad, "Content-Encoding: gzip\r\n");
  });
  THTTPRequest req;
  req.SetReqURL(server.URL(L"/a"));
  req.RunQuery();
  EXPECT_EQ(req.ReqErrCode(), 0);
  EXPECT_THROW(req.ReqAnswerStr(), EDecompressError);
}

// A download server that cuts its first answer short and honours ranges afterwards (or not).
struct TArchiveServer {
  std::string Body = Pattern(20000);
  size_t CutAt = 0;          // body bytes sent before the first answer is cut; 0: no cut
  bool HonourRange = true;
  int Served = 0;

  TServedReply operator()(const TServedRequest& r) {
    ++Served;
    std::string range = r.Header("Range");
    if (!range.empty() && HonourRange) {
      size_t from = std::stoul(range.substr(6));
      return HttpReply(206, "Partial Content", Body.substr(from),
                       "Content-Range: bytes " + std::to_string(from) + "-" +
                           std::to_string(Body.size() - 1) + "/" + std::to_string(Body.size()) +
                           "\r\n");
    }
    TServedReply reply = HttpReply(200, "OK", Body);
    if (Served == 1 && CutAt > 0) reply.CutAfter = reply.Bytes.size() - Body.size() + CutAt;
    return reply;
  }
};

void Download(TLocalHttpServer& server, const std::wstring& file,
              THTTPRequestProgressProc progress = nullptr) {
  THTTPRequest req;
  req.SetReqURL(server.URL(L"/files/drv.zip"));
  req.SetReqMethod(rmGET);
  req.SetConnTimeOut(20000);
  req.SetSaveToFile(true);
  req.SetFileName(file);
  req.SetOnProgress(std::move(progress));
  req.RunQuery();
  EXPECT_EQ(req.ReqErrCode(), 0) << req.ReqErrMsg();
}

TEST(HttpRequest, CutDownloadLeavesPartThatResumesWith206) {
  test::TTempDir dir;
  const std::wstring file = dir.File(L"drv.zip");
  TArchiveServer archive;
  archive.CutAt = 7000;
  TLocalHttpServer server(std::ref(archive));

  Download(server, file);
  EXPECT_FALSE(test::FileExists(file));
  EXPECT_EQ(test::ReadFileBytes(file + L".part"), archive.Body.substr(0, 7000));

  uint64_t lastRead = 0, lastTotal = 0;
  Download(server, file, [&](THTTPRequest&, uint64_t read, uint64_t total) {
    lastRead = read;
    lastTotal = total;
  });
  auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].Header("Range"), "bytes=7000-");
  EXPECT_EQ(lastRead, 20000u);
  EXPECT_EQ(lastTotal, 20000u);
  EXPECT_FALSE(test::FileExists(file + L".part"));
  EXPECT_EQ(test::ReadFileBytes(file), archive.Body);
}

TEST(HttpRequest, ServerIgnoringTheRangeRestartsTheFile) {
  test::TTempDir dir;
  const std::wstring file = dir.File(L"drv.zip");
  test::WriteFileBytes(file + L".part", std::string(3000, 'x'));
  test::WriteFileBytes(file, "stale");
  TArchiveServer archive;
  archive.HonourRange = false;
  TLocalHttpServer server(std::ref(archive));

  Download(server, file);
  EXPECT_EQ(server.Requests().at(0).Header("Range"), "bytes=3000-");
  EXPECT_FALSE(test::FileExists(file + L".part"));
  EXPECT_EQ(test::ReadFileBytes(file), archive.Body);
}

TEST(HttpRequest, TerminateKeepsWhatArrivedForTheNextRun) {
  test::TTempDir dir;
  const std::wstring file = dir.File(L"drv.zip");
  TArchiveServer archive;
  archive.Body = Pattern(2u << 20);  // far more than one read brings
  TLocalHttpServer server(std::ref(archive));

  uint64_t stoppedAt = 0;
  Download(server, file, [&](THTTPRequest& sender, uint64_t read, uint64_t) {
    if (read >= 4000) {
      stoppedAt = read;
      sender.SetTerminate(true);
    }
  });
  ASSERT_GT(stoppedAt, 0u);
  EXPECT_FALSE(test::FileExists(file));
  EXPECT_EQ(test::ReadFileBytes(file + L".part"), archive.Body.substr(0, stoppedAt));

  Download(server, file);
  EXPECT_EQ(server.Requests().at(1).Header("Range"), "bytes=" + std::to_string(stoppedAt) + "-");
  EXPECT_EQ(test::ReadFileBytes(file), archive.Body);
}

// A caller slower than the network: the reader runs its bounded amount ahead, waits for room,
// and every byte still reaches the file once, in order.
TEST(HttpRequest, SlowCallerGetsEveryByteThroughAFullQueue) {
  test::TTempDir dir;
  const std::wstring file = dir.File(L"drv.zip");
  TArchiveServer archive;
  archive.Body = Pattern(5u << 20);  // several times the reader's lead
  TLocalHttpServer server(std::ref(archive));

  int calls = 0;
  uint64_t lastRead = 0;
  bool ordered = true;
  Download(server, file, [&](THTTPRequest&, uint64_t read, uint64_t) {
    ordered = ordered && read > lastRead;
    lastRead = read;
    if (++calls <= 6) Sleep(150);
  });
  EXPECT_TRUE(ordered);
  EXPECT_EQ(lastRead, archive.Body.size());
  EXPECT_FALSE(test::FileExists(file + L".part"));
  EXPECT_EQ(test::ReadFileBytes(file), archive.Body);
  // The archive is kept once, where the caller asked: not a second copy in WinINet's cache.
  DWORD size = 0;
  EXPECT_FALSE(GetUrlCacheEntryInfoW(server.URL(L"/files/drv.zip").c_str(), nullptr, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// The server ending the body is all the completeness an answer without a length can show.
TEST(HttpRequest, DownloadWithoutContentLengthIsCompleteWhenTheServerEndsIt) {
  test::TTempDir dir;
  const std::wstring file = dir.File(L"drv.zip");
  test::WriteFileBytes(file, "stale");
  const std::string body = Pattern(3000);
  TLocalHttpServer server(
      [&](const TServedRequest&) { return HttpReply(200, "OK", body, "", false); });
  Download(server, file);
  EXPECT_FALSE(test::FileExists(file + L".part"));
  EXPECT_EQ(test::ReadFileBytes(file), body);
}

TEST(HttpRequest, ErrorStatusDuringDownloadKeepsThePartFile) {
  test::TTempDir dir;
  const std::wstring file = dir.File(L"drv.zip");
  test::WriteFileBytes(file + L".part", "first bytes");
  TLocalHttpServer server(
      [&](const TServedRequest&) { return HttpReply(503, "Service Unavailable", "busy"); });
  THTTPRequest req;
  req.SetReqURL(server.URL(L"/files/drv.zip"));
  req.SetReqMethod(rmGET);
  req.SetSaveToFile(true);
  req.SetFileName(file);
  req.RunQuery();
  EXPECT_EQ(req.ReqErrCode(), kReqErrHttpStatus);
  EXPECT_EQ(req.ReqAnswerStr(), L"busy");
  EXPECT_FALSE(test::FileExists(file));
  EXPECT_EQ(test::ReadFileBytes(file + L".part"), "first bytes");
}

// A service that misbehaves on purpose: every answer held in memory ends as the service's
// fault (66), in bounded time and memory, never with an exception or a hang.
TEST(HttpRequest, HostileAnswersEndAsServiceFaults) {
  const std::string answer = "<errcode>0</errcode><dage>30</dage>";
  const std::string huge(static_cast<size_t>(kMaxAnswerBytes) + 4096, 'h');
  struct Case {
    const char* name;
    TServedReply reply;
  };
  TServedReply trickle = HttpReply(200, "OK", std::string(40, 't'));
  trickle.PieceBytes = 1;
  trickle.PauseMs = 300;
  trickle.PiecesAfter = trickle.Bytes.find("\r\n\r\n") + 4;
  // About eight seconds of head, if the client waited for all of it.
  TServedReply headTrickle{"HTTP/1.0 200 OK\r\nX-Pad: 0123456789\r\nContent-Length: 2\r\n\r\nok"};
  headTrickle.PieceBytes = 1;
  headTrickle.PauseMs = 140;
  TServedReply promisesMore = HttpReply(200, "OK", answer, "Content-Length: 5000\r\n", false);
  TServedReply promisesAndWaits = promisesMore;
  promisesAndWaits.HoldMs = 4000;
  TServedReply badStatus{"HTTP/1.0 99999999999 OK\r\nContent-Length: 2\r\n\r\nok"};
  const Case cases[] = {
      {"huge without length", HttpReply(200, "OK", huge, "", false)},
      {"huge with length", HttpReply(200, "OK", huge)},
      {"length beyond the body, closed", promisesMore},
      {"length beyond the body, held open", promisesAndWaits},
      {"gzip body beyond the length",
       HttpReply(200, "OK", Gzip(Pattern(20000)),
                 "Content-Encoding: gzip\r\nContent-Length: 1000\r\n", false)},
      {"trickle", trickle},
      {"trickled head", headTrickle},
      {"status beyond 32 bits", badStatus},
      {"length not a number", HttpReply(200, "OK", answer, "Content-Length: 12ab\r\n", false)},
      {"negative length", HttpReply(200, "OK", answer, "Content-Length: -5\r\n", false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLocalHttpServer server([&](const TServedRequest&) { return c.reply; });
    THTTPRequest req;
    req.SetReqURL(server.URL(L"/api/1/scan"));
    req.SetPostData("data=x");
    req.SetConnTimeOut(10000);
    req.SetDeadline(1500);
    const DWORD start = GetTickCount();
    req.RunQuery();
    const DWORD took = GetTickCount() - start;
    EXPECT_EQ(req.ReqErrCode(), kReqErrAnswer) << req.ReqErrMsg();
    EXPECT_LE(req.OutStream().size(), kMaxAnswerBytes);
    EXPECT_LT(took, 6000u) << "ms";
    EXPECT_EQ(req.ReqAnswerStr().size() <= kMaxAnswerBytes, true);
  }
}

TEST(HttpRequest, GzipBombStopsAtTheInflateCap) {
  const std::string bomb = Gzip(std::string(kMaxInflatedBytes + (1u << 20), '\0'));
  TLocalHttpServer server([&](const TServedRequest&) {
    return HttpReply(200, "OK", bomb, "Content-Encoding: gzip\r\n");
  });
  THTTPRequest req;
  req.SetReqURL(server.URL(L"/api/1/scan"));
  req.RunQuery();
  EXPECT_EQ(req.ReqErrCode(), 0);
  EXPECT_THROW(req.ReqAnswerStr(), EDecompressError);
}

// A download is bounded by the size its offer announced (plus a margin), and a size that cannot
// be right is refused before the server is asked.
TEST(HttpRequest, DownloadsAreBoundedByTheAnnouncedSize) {
  test::TTempDir dir;
  const std::wstring file = dir.File(L"drv.zip");
  const std::string body = Pattern(200000);
  bool withLength = true;
  TLocalHttpServer server(
      [&](const TServedRequest&) { return HttpReply(200, "OK", body, "", withLength); });
  for (int64_t absurd : {int64_t(-1), kMaxArchiveBytes + 1}) {
    THTTPRequest req;
    req.SetReqURL(server.URL(L"/files/drv.zip"));
    req.SetReqMethod(rmGET);
    req.SetSaveToFile(true);
    req.SetFileName(file);
    req.SetAnnouncedSize(absurd);
    req.RunQuery();
    EXPECT_EQ(req.ReqErrCode(), kReqErrAnswer);
  }
  EXPECT_TRUE(server.Requests().empty());

  for (bool length : {true, false}) {
    SCOPED_TRACE(length ? "with length" : "without length");
    withLength = length;
    THTTPRequest req;
    req.SetReqURL(server.URL(L"/files/drv.zip"));
    req.SetReqMethod(rmGET);
    req.SetSaveToFile(true);
    req.SetFileName(file);
    req.SetAnnouncedSize(1000);
    req.RunQuery();
    EXPECT_EQ(req.ReqErrCode(), kReqErrAnswer) << req.ReqErrMsg();
    EXPECT_FALSE(test::FileExists(file));
  }

  // The announced size itself, or a little more, is fetched whole.
  withLength = true;
  THTTPRequest req;
  req.SetReqURL(server.URL(L"/files/drv.zip"));
  req.SetReqMethod(rmGET);
  req.SetSaveToFile(true);
  req.SetFileName(file);
  req.SetAnnouncedSize(static_cast<int64_t>(body.size()) - 100);
  req.RunQuery();
  EXPECT_EQ(req.ReqErrCode(), 0) << req.ReqErrMsg();
  EXPECT_EQ(test::ReadFileBytes(file), body);
}

// A slow line is fine for a download; one that almost stops is cut, and what came is kept.
TEST(HttpRequest, StalledDownloadIsCutAndKeepsItsPart) {
  test::TTempDir dir;
  const std::wstring file = dir.File(L"drv.zip");
  TServedReply slow = HttpReply(200, "OK", Pattern(400));
  slow.PieceBytes = 10;
  slow.PauseMs = 250;
  TLocalHttpServer server([&](const TServedRequest&) { return slow; });
  THTTPRequest req;
  req.SetReqURL(server.URL(L"/files/drv.zip"));
  req.SetReqMethod(rmGET);
  req.SetSaveToFile(true);
  req.SetFileName(file);
  req.SetLowSpeed(1000, 1000);
  req.RunQuery();
  EXPECT_EQ(req.ReqErrCode(), kReqErrAnswer) << req.ReqErrMsg();
  EXPECT_FALSE(test::FileExists(file));
  EXPECT_GT(test::ReadFileBytes(file + L".part").size(), 0u);
}

}  // namespace
}  // namespace zel
