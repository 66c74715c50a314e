#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>

#include "Codec.h"
#include "Packet.h"
#include "Peer.h"

namespace zel::refsvc::test {
namespace {

const TPrivateKey& Key() {
  static const TPrivateKey key = TPrivateKey::FromPem(TestKeys().PrivatePem);
  return key;
}

constexpr size_t kAnyBlocks = 1u << 20;

// A zlib stream of exactly n bytes: stored (level 0) streams are the text plus 11 bytes.
std::string TextForCompressedSize(size_t n) { return std::string(n - 11, 'x'); }

TEST(Packet, DecodesNonAsciiRequestText) {
  std::string text = "<userreq>\r\n\t\t<osuser>J\xC3\xB6rg \xE6\x9D\xB1</osuser>\r\n</userreq>\r\n";
  TPacketResult r = DecodePacket(EncodeRequest(text, TestKeys().PublicPem), Key(), kAnyBlocks);
  ASSERT_TRUE(r.Ok) << r.Stage << ": " << r.Error;
  EXPECT_EQ(text, r.Text);
}

TEST(Packet, BlockAndLineBoundaries) {
  // 117 compressed bytes fill one block, 118 need two; 57 blocks (7296 bytes) make a Base64
  // text that ends with CR LF, which arrives as %0D%0A.
  for (size_t compressed : {117u, 118u, 56u * 117, 57u * 117, 58u * 117}) {
    std::string text = TextForCompressedSize(compressed);
    std::string body = EncodeRequest(text, TestKeys().PublicPem, 0);
    size_t blocks = (compressed + 116) / 117;
    bool endsWithBreak = body.size() >= 6 && body.compare(body.size() - 6, 6, "%0D%0A") == 0;
    EXPECT_EQ(blocks == 57, endsWithBreak) << compressed;
    TPacketResult r = DecodePacket(body, Key(), kAnyBlocks);
    ASSERT_TRUE(r.Ok) << compressed << " " << r.Stage << ": " << r.Error;
    EXPECT_EQ(text, r.Text);
  }
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size()) {
    s.replace(p, from.size(), to);
  }
  return s;
}

TEST(Packet, NamesTheStageOfEachFault) {
  const std::string text = "<userreq>\r\n</userreq>\r\n";
  const std::string good = EncodeRequest(text, TestKeys().PublicPem);
  TKeyPair other = MakeKeys();
  // The encrypted bytes of the good body, to damage them on purpose.
  std::string raw;
  {
    std::string b64 = ReplaceAll(ReplaceAll(good.substr(5), "%0D%0A", ""), "%2B", "+");
    b64 = ReplaceAll(ReplaceAll(b64, "%2F", "/"), "%3D", "=");
    raw.resize(b64.size());
    raw.resize(static_cast<size_t>(EVP_DecodeBlock(
        reinterpret_cast<unsigned char*>(raw.data()),
        reinterpret_cast<const unsigned char*>(b64.data()), static_cast<int>(b64.size()))));
    raw.resize(raw.size() - static_cast<size_t>(std::count(b64.end() - 2, b64.end(), '=')));
  }
  ASSERT_EQ(128u, raw.size());
  std::string bigEndian = raw;  // as a client would send that forgot CryptoAPI's byte order
  std::reverse(bigEndian.begin(), bigEndian.end());
  std::string lines = Base64Lines(raw);
  struct TCase {
    const char* Name;
    std::string Body;
    const char* Stage;
  } cases[] = {
      {"no data field", "other=1", "form"},
      {"broken escape", "data=AB%2", "form"},
      {"plus sign sent unescaped", "data=QUJD+EFC", "base64"},
      {"Base64 cut short", "data=" + UrlEncode(lines.substr(0, lines.size() - 1)), "base64"},
      {"not whole blocks", "data=" + UrlEncode(Base64Lines(std::string(100, 'a'))), "rsa"},
      {"blocks not reversed", "data=" + UrlEncode(Base64Lines(bigEndian)), "rsa"},
      {"another key", EncodeRequest(text, other.PublicPem), "rsa"},
      {"not a zlib stream", EncodeCompressed("plain text, never compressed", TestKeys().PublicPem),
       "zlib"},
      {"bytes after the stream",
       EncodeCompressed(ZlibCompress(text, 6) + "xx", TestKeys().PublicPem), "zlib"},
      {"stream cut short",
       EncodeCompressed(ZlibCompress(text, 6).substr(0, 10), TestKeys().PublicPem), "zlib"},
      {"not UTF-8", EncodeRequest("caf\xE9", TestKeys().PublicPem), "utf8"},
      {"inflates beyond the limit",
       EncodeRequest(std::string(kMaxInflated + 1, ' '), TestKeys().PublicPem, 9), "zlib"},
  };
  for (const auto& c : cases) {
    TPacketResult r = DecodePacket(c.Body, Key(), kAnyBlocks);
    EXPECT_FALSE(r.Ok) << c.Name;
    EXPECT_EQ(c.Stage, r.Stage) << c.Name << ": " << r.Error;
    EXPECT_FALSE(r.Error.empty()) << c.Name;
  }
}

}  // namespace
}  // namespace zel::refsvc::test
