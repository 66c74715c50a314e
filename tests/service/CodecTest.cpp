#include <gtest/gtest.h>
#include <zlib.h>

#include "service/formats/Base64.h"
#include "service/formats/RequestUrl.h"
#include "service/formats/UrlEncode.h"
#include "service/formats/Zlib.h"

namespace zel {
namespace {

std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  return s;
}

TEST(Base64, LineBreaksFollowEveryNineteenthCompleteGroup) {
  struct Case {
    size_t bytes;
    size_t lineBreaks;
    bool endsWithBreak;
  } cases[] = {
      {0, 0, false},     {1, 0, false},     {56, 0, false},   {57, 1, true},
      {58, 1, false},    {114, 2, true},    {115, 2, false},  {128, 2, false},
      {56 * 128, 125, false},  // 2389 complete groups and a padded one
      {57 * 128, 128, true},   // 2432 complete groups: the text ends with CR LF
      {58 * 128, 130, false},
  };
  for (const Case& c : cases) {
    const std::string text = Base64EncodeLines(Bytes(c.bytes));
    size_t breaks = 0;
    size_t lineStart = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
      EXPECT_EQ(at - lineStart, 76u) << c.bytes;
      lineStart = at + 2;
      ++breaks;
    }
    EXPECT_EQ(breaks, c.lineBreaks) << c.bytes;
    bool endsWithBreak = text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
    EXPECT_EQ(endsWithBreak, c.endsWithBreak) << c.bytes;
    EXPECT_EQ(text.size(), (c.bytes + 2) / 3 * 4 + 2 * c.lineBreaks) << c.bytes;
    EXPECT_EQ(Base64Decode(text), Bytes(c.bytes)) << c.bytes;
  }
}

TEST(Base64, StandardAlphabetAndPadding) {
  EXPECT_EQ(Base64Encode("f"), "Zg==");
  EXPECT_EQ(Base64Encode("fo"), "Zm8=");
  EXPECT_EQ(Base64Encode("foo"), "Zm9v");
  EXPECT_EQ(Base64Encode("\xFB\xFF\xBF"), "+/+/");
  EXPECT_EQ(Base64Encode(Bytes(200)).find('\r'), std::string::npos);
  EXPECT_EQ(Base64Decode("Zm9vYg=="), "foob");
}

TEST(UrlEncode, KeepsTheUnreservedSetAndEscapesTheRest) {
  struct Case {
    std::wstring in;
    std::string out;
  } cases[] = {
      {L"AZaz09", "AZaz09"},
      {L"!$'()*-.@_", "!$'()*-.@_"},
      {L"a b", "a+b"},
      {L"+/=", "%2B%2F%3D"},
      {L"\r\n", "%0D%0A"},
      {L"%&~:?#\"<>", "%25%26%7E%3A%3F%23%22%3C%3E"},
      {std::wstring(1, L'\0') + L"\x7F", "%00%7F"},
      {L"\u00E9", "%C3%A9"},
      {L"\u20AC", "%E2%82%AC"},
      {L"\U0001F600", "%F0%9F%98%80"},
      {std::wstring(1, static_cast<wchar_t>(0xD800)), "%EF%BF%BD"},
  };
  for (const Case& c : cases) EXPECT_EQ(URLEncode(c.in), c.out);
  // Base64 text goes in as bytes: no plus sign of it may stand for a space.
  EXPECT_EQ(URLEncode(std::string("ab+/=\r\n")), "ab%2B%2F%3D%0D%0A");
}

TEST(Zlib, CompressesInTheZlibFormatAtTheDefaultLevel) {
  const std::string text = "<userreq>\r\n\t<reqheader>\r\n" + std::string(500, 'x');
  const std::string z = ZlibCompress(text);
  ASSERT_GE(z.size(), 6u);
  // CMF 0x78 (deflate, 32K window); FLEVEL 2 (default level) gives FLG 0x9C.
  EXPECT_EQ(static_cast<unsigned char>(z[0]), 0x78);
  EXPECT_EQ(static_cast<unsigned char>(z[1]), 0x9C);
  EXPECT_LT(z.size(), text.size());
}

TEST(Zlib, GzipDecodeChecksHeaderAndTrailer) {
  // "hello" as a gzip member with a name field ("a.txt"), written by gzip(1).
  const std::string member(
      "\x1F\x8B\x08\x08\x00\x00\x00\x00\x00\x03"
      "a.txt\x00"
      "\xCB\x48\xCD\xC9\xC9\x07\x00"
      "\x86\xA6\x10\x36\x05\x00\x00\x00",
      31);
  EXPECT_EQ(GzipDecode(member), "hello");

  std::string badMagic = member;
  badMagic[1] = '\x8C';
  std::string reserved = member;
  reserved[3] = '\x28';
  std::string badCrc = member;
  badCrc[member.size() - 8] ^= 1;
  std::string badLength = member;
  badLength[member.size() - 4] = 6;
  std::string cut = member.substr(0, member.size() - 5);
  for (const std::string& bad : {badMagic, reserved, badCrc, badLength, cut, std::string("\x1F"),
                                 std::string()})
    EXPECT_THROW(GzipDecode(bad), EDecompressError);
}

TEST(Zlib, GzipDecodeStopsAtItsOutputCap) {
  // 8 MiB of zeros: a member of a few kilobytes.
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  const std::string zeros(8u << 20, '\0');
  std::string bomb(deflateBound(&z, static_cast<uLong>(zeros.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
  z.avail_in = static_cast<uInt>(zeros.size());
  z.next_out = reinterpret_cast<Bytef*>(&bomb[0]);
  z.avail_out = static_cast<uInt>(bomb.size());
  ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  bomb.resize(z.total_out);
  deflateEnd(&z);
  ASSERT_LT(bomb.size(), 64u << 10);

  EXPECT_THROW(GzipDecode(bomb, 1u << 20), EDecompressError);
  EXPECT_THROW(GzipDecode(bomb, zeros.size() - 1), EDecompressError);
  EXPECT_EQ(GzipDecode(bomb, zeros.size()).size(), zeros.size());
}

TEST(RequestUrl, SplitsSchemeHostPortAndPath) {
  struct Case {
    const wchar_t* url;
    bool secure;
    const wchar_t* host;
    uint16_t port;
    const wchar_t* uri;
  } cases[] = {
      {L"http://127.0.0.1:8642/api/1/scan?v=1", false, L"127.0.0.1", 8642, L"/api/1/scan?v=1"},
      {L"http://service.example/api?a=b", false, L"service.example", 80, L"/api?a=b"},
      {L"https://service.example/f/a.zip", true, L"service.example", 443, L"/f/a.zip"},
      {L"HTTPS://service.example:8443/x", true, L"service.example", 8443, L"/x"},
      {L"http://[::1]:8080/x", false, L"[::1]", 8080, L"/x"},
      {L"http://[::1]/x", false, L"[::1]", 80, L"/x"},
      {L"http://host:99999/x", false, L"host:99999", 80, L"/x"},
      {L"http://host", false, L"host", 80, L"/"},
      {L"host/path", false, L"host", 80, L"/path"},
  };
  for (const Case& c : cases) {
    TRequestURL u = SplitRequestURL(c.url);
    EXPECT_EQ(u.Secure, c.secure) << c.url;
    EXPECT_EQ(u.Host, c.host) << c.url;
    EXPECT_EQ(u.Port, c.port) << c.url;
    EXPECT_EQ(u.Uri, c.uri) << c.url;
  }
}

}  // namespace
}  // namespace zel
