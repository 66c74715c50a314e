#pragma once
// The client side, written for the tests from the protocol alone: a key pair, the packet
// encoder (zlib, RSA blocks least significant byte first, Base64 in 76-character lines,
// URL encoding), request texts in the exact layout, and a raw HTTP client that shows what the
// service put on the wire.
#include <string>
#include <utility>
#include <vector>

namespace zel::refsvc::test {

struct TKeyPair {
  std::string PrivatePem, PublicPem;
};
// One 1024-bit key pair per test program run.
const TKeyPair& TestKeys();
TKeyPair MakeKeys();

// The pipeline on already compressed bytes, and on a request text (zlib at the given level).
std::string EncryptCompressed(const std::string& compressed, const std::string& publicPem);
std::string EncodeCompressed(const std::string& compressed, const std::string& publicPem);
// One key-sized block of raw RSA (no padding) on big-endian plain bytes, written least
// significant byte first as the client writes its blocks: a way to send any padding at all.
std::string EncryptRawBlock(const std::string& plain, const std::string& publicPem);
// The form body for encrypted bytes as they are.
std::string EncodeEncrypted(const std::string& cipher);
std::string EncodeRequest(const std::string& text, const std::string& publicPem, int level = -1);
std::string Base64Lines(const std::string& bytes);  // CR LF after every 76 characters
std::string UrlEncode(const std::string& text);
std::string ZlibCompress(const std::string& text, int level);

struct TTestDevice {
  std::string HardwareIds, CompatibleIds, Date, Version, ClassGuid, Name = "Sample device";
  bool WithLastInstall = false;
};
std::string RequestHeader(bool clientDebug = false, const std::string& phsuppList = "");
std::string ScanRequest(const std::vector<TTestDevice>& devices,
                        const std::vector<std::string>* report = nullptr,
                        const std::string& header = RequestHeader());
std::string DriverRequestText();

struct THttpReply {
  bool Connected = false;
  bool Reset = false;  // the connection was reset
  int Status = 0;
  std::string Head;  // status line and headers as received
  std::string Body;
  std::string HeaderValue(const std::string& name) const;  // case-insensitive; "" if absent
};
// Sends raw bytes to 127.0.0.1:port and reads until the service closes the connection.
THttpReply Exchange(int port, const std::string& request);
THttpReply Post(int port, const std::string& target, const std::string& body,
                const std::string& extraHeaders = "");
THttpReply Get(int port, const std::string& target, const std::string& extraHeaders = "");

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
std::string MakeTempDir();
// A zip archive of stored entries (name, bytes).
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace zel::refsvc::test
