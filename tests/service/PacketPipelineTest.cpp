/*
 * Tests the outgoing packet pipeline against a test key pair from the ZEL_TEST_KEYS directory and
 * a TLocalHttpServer. The helpers undo the sending stages in reverse: they drop "data=",
 * URL-decode, Base64-decode, RSA-decrypt with the private key and inflate, so a test can compare a
 * received body with the UTF-8 request. The tests cover RSA block sizes, the body's character set,
 * post outcome codes, the address chosen by kind and by registry markers, and debug dumps and log
 * lines.
 */
#include "service/PacketPipeline.h"

#include <gtest/gtest.h>
#include <wincrypt.h>
#include <zlib.h>

#include "core/DebugLog.h"
#include "core/win/Registry.h"
#include "service/RsaEncrypt.h"
#include "service/formats/Base64.h"
#include "tests/service/LocalHttpServer.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

using test::HttpReply;
using test::TLocalHttpServer;
using test::TServedRequest;

std::string KeyFile(const wchar_t* name) {
  return test::ReadFileBytes(test::EnvPath(L"ZEL_TEST_KEYS") + L"\\" + name);
}

// The service side, as far as a test needs it: the private key in CryptoAPI form.
std::string DecryptBlocks(const std::string& blocks) {
  // The private key blob is imported into a verify-only context. Each EXPECT records a failure and
  // carries on.
  const std::string priv = KeyFile(L"test-key.priv.blob");
  HCRYPTPROV prov = 0;
  HCRYPTKEY key = 0;
  EXPECT_TRUE(CryptAcquireContextW(&prov, nullptr, MS_DEF_PROV_W, PROV_RSA_FULL,
                                   CRYPT_VERIFYCONTEXT));
  EXPECT_TRUE(CryptImportKey(prov, reinterpret_cast<const BYTE*>(priv.data()),
                             static_cast<DWORD>(priv.size()), 0, 0, &key));
  std::string plain;
  // Each 128-byte block is decrypted on its own with Final set and gives its own plaintext. A
  // trailing partial block is ignored.
  for (size_t at = 0; at + 128 <= blocks.size(); at += 128) {
    std::string block = blocks.substr(at, 128);
    DWORD len = 128;
    EXPECT_TRUE(CryptDecrypt(key, 0, TRUE, 0, reinterpret_cast<BYTE*>(&block[0]), &len));
    plain += block.substr(0, len);
  }
  CryptDestroyKey(key);
  CryptReleaseContext(prov, 0);
  return plain;
}

std::string Inflate(const std::string& z) {
  // uncompress needs zlib-format input and a buffer sized in advance. The 1 MiB buffer bounds what
  // a test request may inflate to, and size comes back as the real length.
  std::string out(1 << 20, '\0');
  uLongf size = static_cast<uLongf>(out.size());
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(&out[0]), &size,
                       reinterpret_cast<const Bytef*>(z.data()), static_cast<uLong>(z.size())),
            Z_OK);
  out.resize(size);
  return out;
}

std::string UrlDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A '%' is decoded only when two characters follow it. A '+' becomes a space, so the encoder
    // must escape any literal '+'.
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i] == '+' ? ' ' : s[i];
    }
  }
  return out;
}

// Body -> the request's UTF-8 bytes, undoing every stage.
std::string DecodeBody(const std::string& body) {
  EXPECT_EQ(body.substr(0, 5), "data=");
  return Inflate(DecryptBlocks(Base64Decode(UrlDecode(body.substr(5)))));
}

TPacketEnv Env(const std::wstring& tmpDir = L"") {
  return TPacketEnv{KeyFile(L"test-key.pub.blob"), tmpDir};
}

TEST(Rsa, ChunksOf117BytesBecome128ByteBlocks) {
  const std::string key = KeyFile(L"test-key.pub.blob");
  // 148 bytes is the CryptoAPI public-key blob of a 1024-bit key: an 8-byte header, a 12-byte
  // RSAPUBKEY and a 128-byte modulus.
  ASSERT_EQ(key.size(), 148u);
  for (size_t n : {size_t(1), size_t(116), size_t(117), size_t(118), size_t(234), size_t(235)}) {
    std::string plain(n, '\0');
    for (size_t i = 0; i < n; ++i) plain[i] = static_cast<char>(i * 13 + 1);
    const std::string blocks = RSAEncryptStream(plain, key);
    // PKCS#1 v1.5 padding leaves 117 bytes of each 128-byte block for data, so n bytes take
    // ceil(n/117) blocks: 117 bytes give 128, 118 give 256 and 235 give 384.
    EXPECT_EQ(blocks.size(), (n + 116) / 117 * 128) << n;
    EXPECT_EQ(DecryptBlocks(blocks), plain) << n;
  }
  EXPECT_EQ(RSAEncryptStream("", key), "");
  // Without a usable key nothing is encrypted; the post still goes out.
  EXPECT_EQ(RSAEncryptStream("abc", ""), "");
  EXPECT_EQ(RSAEncryptStream("abc", "not a key blob"), "");
}

TEST(Pipeline, BodyIsAsciiAndDecodesToTheUtf8Request) {
  // The ö and Ш check the wide-to-UTF-8 step; they must arrive as the two-byte sequences written
  // in expected. The 300 dev lines make the request long.
  std::wstring request = L"<userreq>\r\n\t<osuser>J\u00F6rg \u0428</osuser>\r\n";
  std::string expected = "<userreq>\r\n\t<osuser>J\xC3\xB6rg \xD0\xA8</osuser>\r\n";
  for (int i = 0; i < 300; ++i) {
    request += L"\t\t<dev>" + std::to_wstring(i * 7919) + L"</dev>\r\n";
    expected += "\t\t<dev>" + std::to_string(i * 7919) + "</dev>\r\n";
  }
  const std::string body = EncodePacket(Env(), request);
  // Every byte must be printable and not a space, and no '+' may appear, since UrlDecode would
  // turn it into a space.
  for (char c : body) ASSERT_TRUE(c > 0x20 && c < 0x7F) << static_cast<int>(c);
  EXPECT_EQ(body.find('+'), std::string::npos);
  EXPECT_EQ(DecodeBody(body), expected);
}

TEST(Pipeline, PostOutcomeCodes) {
  struct Case {
    int status;  // 0: nothing listening
    int32_t errCode;
    const wchar_t* errMsg;
    uint32_t httpCode;
  } cases[] = {
      {200, 0, L"", 200},
      {500, 60500, L"Network error - 65", 500},
      {0, 60000, L"Network error - 64", 0},
  };
  for (const Case& c : cases) {
    // A new server is made for each case, and its destructor ends its thread before the next case
    // starts.
    TLocalHttpServer server([&](const TServedRequest&) {
      return HttpReply(c.status, "Status", "<errcode>0</errcode>");
    });
    // Status 0 posts to a port nothing listens on, so the connect fails; the server of that case
    // is never contacted.
    std::wstring url = c.status == 0 ? L"http://127.0.0.1:" +
                                           std::to_wstring(TLocalHttpServer::FreePort()) + L"/a"
                                     : server.URL(L"/api/1/scan?v=1");
    TErrInfo info;
    // Starting with "old" shows that the answer is cleared when the connection fails, and is set
    // from the body even on status 500.
    std::wstring answer = L"old";
    DrvDataPostWinInetAlg1(Env(), url, L"<userreq>\r\n</userreq>\r\n", info, answer);
    EXPECT_EQ(info.ErrCode, c.errCode) << c.status;
    EXPECT_EQ(info.ErrMsg, c.errMsg) << c.status;
    EXPECT_EQ(info.HttpCode, c.httpCode) << c.status;
    EXPECT_EQ(answer, c.status == 0 ? L"" : L"<errcode>0</errcode>") << c.status;
    if (c.status != 0) {
      auto seen = server.Requests();
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(DecodeBody(seen[0].Body), "<userreq>\r\n</userreq>\r\n");
    }
  }
}

TEST(Pipeline, ClientDataSendPostsToTheAddressOfItsKind) {
  TLocalHttpServer server(
      [&](const TServedRequest&) { return HttpReply(200, "OK", "<dage>30</dage>"); });
  TApiUrlInputs urls;
  urls.ScanAPIHost = L"http://127.0.0.1:" + std::to_wstring(server.Port());
  urls.ScanAPIURI = L"/api/[APIVERS]/scan?v=[PVERS]&hash=[HASH]&lang=[IFLANG]";
  urls.DrvReqURI = L"/api/[APIVERS]/drvreq?v=[PVERS]&hash=[HASH]&lang=[IFLANG]";
  urls.LVers = L"1.0.0";
  urls.InstallID = L"0123456789ABCDEF0123456789ABCDEF";
  urls.IDLang = 3;
  TErrInfo info;
  std::wstring answer;
  // kApiKindDrvReq selects DrvReqURI, not ScanAPIURI. In the address, [APIVERS] becomes 1, [PVERS]
  // becomes LVers, [HASH] becomes InstallID and IDLang 3 becomes lang=de, and the true argument
  // adds silent=1.
  ClientDataSend(Env(), urls, kApiKindDrvReq, L"x", true, answer, info);
  EXPECT_EQ(answer, L"<dage>30</dage>");
  auto seen = server.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Head.substr(0, seen[0].Head.find("\r\n")),
            "POST /api/1/drvreq?v=1.0.0&hash=0123456789ABCDEF0123456789ABCDEF&lang=de&silent=1 "
            "HTTP/1.0");
}

// The markers live in the user's own settings key: they choose the test installation and the
// beta database for a normal run, never for a run whose record was read elevated.
TEST(Pipeline, MarkersSteerTheAddressOnlyWhenNotReadElevated) {
  const std::wstring key = L"Software\\ZelmarineTests\\PipelineMarkers";
  // Clearing the key first keeps values left by an earlier run out of the result; the key is
  // deleted again at the end.
  DeleteRegTree(HKEY_CURRENT_USER, key);
  TSettings s;
  s.AppSettingsKey = key;
  s.ScanAPIHost = L"http://service";
  s.ScanAPIHostDev = L"http://test-installation";
  s.ScanAPIURI = L"/scan";
  const TSettingsStore store = TSettingsStore::Of(s);
  store.WriteFlag(L"devhost", 1);
  store.WriteFlag(L"betadb", 1);
  struct Case {
    bool Elevated;
    const wchar_t* Address;
  } cases[] = {{false, L"http://test-installation/scan&betadb=1"}, {true, L"http://service/scan"}};
  for (const Case& c : cases) {
    s.Elevated = c.Elevated;
    // The first form of ApiUrlInputsFrom gets the elevation only through s.Elevated, the second as
    // its last argument; both must give the same address.
    EXPECT_EQ(BuildApiURL(ApiUrlInputsFrom(s, TSysVars(), store), kApiKindScan, false), c.Address)
        << "elevated " << c.Elevated;
    EXPECT_EQ(
        BuildApiURL(ApiUrlInputsFrom(s, s, s, TSysVars(), store, c.Elevated), kApiKindScan, false),
        c.Address)
        << "elevated " << c.Elevated;
  }
  DeleteRegTree(HKEY_CURRENT_USER, key);
}

class PipelineDebug : public ::testing::Test {
 protected:
  // Debug mode and the log file are global, so they are reset after each test to keep them out of
  // later ones.
  void TearDown() override {
    SetDebugMode(false);
    SetDebugLogFile(L"");
  }
  test::TTempDir FDir;
};

// One dump file for each stage, from the ANSI request to the encoded body, plus one for the
// received answer.
const wchar_t* const kDumps[] = {
    L"zel_outdata_0_ansi.log",  L"zel_outdata_1_utf.log",   L"zel_outdata_2_utfstream.log",
    L"zel_outdata_3_gzip.log",  L"zel_outdata_3_1_rsa.log", L"zel_outdata_4_base64.log",
    L"zel_outdata_5_enc.log",   L"zel_indata.log"};

TEST_F(PipelineDebug, DebugModeDumpsEveryStageAndLogsEachStep) {
  SetDebugMode(true);
  SetDebugLogFile(FDir.File(L"debug.log"));
  TLocalHttpServer server([&](const TServedRequest&) { return HttpReply(200, "OK", "answer"); });
  TApiUrlInputs urls;
  urls.ScanAPIHost = L"http://127.0.0.1:" + std::to_wstring(server.Port());
  urls.ScanAPIURI = L"/api/1/scan?v=1";
  TErrInfo info;
  std::wstring answer;
  // The temp dir, given with a trailing backslash, is where the dumps are written.
  ClientDataSend(Env(FDir.Path() + L"\\"), urls, kApiKindScan, L"<userreq>\r\n</userreq>\r\n",
                 false, answer, info);

  for (const wchar_t* name : kDumps) EXPECT_TRUE(test::FileExists(FDir.File(name))) << name;
  const std::string body = server.Requests().at(0).Body;
  // The last outgoing dump is exactly the posted body plus CRLF.
  EXPECT_EQ(test::ReadFileBytes(FDir.File(L"zel_outdata_5_enc.log")), body + "\r\n");
  EXPECT_EQ(test::ReadFileBytes(FDir.File(L"zel_outdata_2_utfstream.log")),
            "<userreq>\r\n</userreq>\r\n");
  // An RSA dump of 128 bytes means the compressed request fit in a single 117-byte chunk.
  EXPECT_EQ(test::ReadFileBytes(FDir.File(L"zel_outdata_3_1_rsa.log")).size(), 128u);
  EXPECT_EQ(test::ReadFileBytes(FDir.File(L"zel_indata.log")), "answer\r\n");

  const std::string log = test::ReadFileBytes(FDir.File(L"debug.log"));
  for (const char* line :
       {"  ClientDataSend Trying DrvDataPostWinInetAlg1-1 for send packet",
        "  DrvDataPostWinInetAlg1 Compress POST data: MemoryStream->ZCompressionStream",
        "  DrvDataPostWinInetAlg1 Encrypt POST data: GzipedMemoryStream->RsaMemoryStream",
        "  DrvDataPostWinInetAlg1 URL Encode POST data",
        "  DrvDataPostWinInetAlg1 Request to api by URL: http://127.0.0.1:",
        "  ClientDataSend Answer received. ErrCode:0 Answer body (truncated, 1024 bytes): \r\n"
        "answer"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  // Debug mode adds debug=1 to the request address.
  EXPECT_NE(log.find("/api/1/scan?v=1&debug=1"), std::string::npos);
}

TEST_F(PipelineDebug, MissingKeyResourceIsLogged) {
  SetDebugMode(true);
  SetDebugLogFile(FDir.File(L"debug.log"));
  EXPECT_EQ(ServiceKeyFromResource(), "");  // this program carries no service key
  // The missing resource is still logged while debug mode is on.
  EXPECT_NE(test::ReadFileBytes(FDir.File(L"debug.log")).find("Resource sysintapi_pub not found"),
            std::string::npos);
}

TEST_F(PipelineDebug, WithoutDebugModeNothingIsWritten) {
  // A log file is set but debug mode is off, so neither the log nor any dump may appear, and the
  // address carries no debug=1.
  SetDebugLogFile(FDir.File(L"debug.log"));
  TLocalHttpServer server([&](const TServedRequest&) { return HttpReply(200, "OK", "answer"); });
  TApiUrlInputs urls;
  urls.ScanAPIHost = L"http://127.0.0.1:" + std::to_wstring(server.Port());
  urls.ScanAPIURI = L"/api/1/scan?v=1";
  TErrInfo info;
  std::wstring answer;
  ClientDataSend(Env(FDir.Path() + L"\\"), urls, kApiKindScan, L"x", false, answer, info);
  EXPECT_EQ(answer, L"answer");
  for (const wchar_t* name : kDumps) EXPECT_FALSE(test::FileExists(FDir.File(name))) << name;
  EXPECT_FALSE(test::FileExists(FDir.File(L"debug.log")));
  EXPECT_EQ(server.Requests().at(0).Head.find("debug=1"), std::string::npos);
}

}  // namespace
}  // namespace zel
