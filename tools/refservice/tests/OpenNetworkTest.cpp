// What a peer of the open network can learn from the service, and what it can hold of it.
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "Peer.h"
#include "Service.h"

namespace zel::refsvc::test {
namespace {

class OpenNetwork : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir = MakeTempDir();
    WriteFile(FDir + "/key.pem", TestKeys().PrivatePem);
    FOptions.KeyPath = FDir + "/key.pem";
    FOptions.CatalogDir = ZEL_TEST_CATALOG;
    FOptions.StateDir = FDir + "/state";
  }
  void Start() {
    FService = std::make_unique<TService>(FOptions);
    FThread = std::thread([this] { FService->Run(); });
  }
  void TearDown() override {
    if (FService) {
      FService->Stop();
      FThread.join();
    }
    std::system(("rm -rf " + FDir).c_str());
  }
  int Port() const { return FService->Port(); }
  std::string Kept(const std::string& name) { return ReadFile(FDir + "/state/requests/" + name); }

  std::string FDir;
  TServiceOptions FOptions;
  std::unique_ptr<TService> FService;
  std::thread FThread;
};

std::string ScanText() {
  TTestDevice d;
  d.HardwareIds = "PCI\\VEN_10DE&DEV_1C82";
  d.Date = "6-21-2006";
  d.Version = "1.0.0.0";
  return ScanRequest({d});
}

// The whole exchange as the peer saw it: status line, headers and body.
std::string Wire(const THttpReply& r) { return r.Head + "\r\n" + r.Body; }

// A 128-byte plain block for raw RSA: a leading zero keeps it below any modulus.
std::string PlainBlock(unsigned char type, bool separator) {
  std::string b(128, '\x5A');
  b[0] = 0;
  b[1] = static_cast<char>(type);
  if (separator) b[20] = 0;
  return b;
}

TEST_F(OpenNetwork, EveryUndecodablePostGetsTheSameAnswer) {
  Start();
  const std::string pem = TestKeys().PublicPem;
  // Three blocks of a well-formed request (level 0 keeps the size known), to spoil one by one.
  const std::string good = EncryptCompressed(ZlibCompress(std::string(300, 'x'), 0), pem);
  ASSERT_EQ(3u * 128, good.size());
  const std::string badType = EncryptRawBlock(PlainBlock(1, true), pem);
  const std::string noSeparator = EncryptRawBlock(PlainBlock(2, false), pem);
  std::string firstBad = good, lastBad = good;
  firstBad.replace(0, 128, badType);
  lastBad.replace(256, 128, noSeparator);
  std::string bigEndian = good.substr(0, 128);
  std::reverse(bigEndian.begin(), bigEndian.end());
  struct TCase {
    const char* Stage;
    std::string Body;
  } cases[] = {
      {"form", "other=1"},
      {"form", "data=AB%2"},
      {"base64", "data=QUJD+EFC"},
      {"rsa", EncodeEncrypted(std::string(100, 'a'))},
      {"rsa", EncodeEncrypted(firstBad)},
      {"rsa", EncodeEncrypted(lastBad)},
      {"rsa", EncodeEncrypted(bigEndian)},
      {"rsa", EncodeRequest(ScanText(), MakeKeys().PublicPem)},
      {"zlib", EncodeCompressed("plain text, never compressed", pem)},
      {"utf8", EncodeRequest("caf\xE9", pem)},
  };
  std::string first;
  int seq = 0;
  for (const auto& c : cases) {
    THttpReply r = Post(Port(), "/api/1/scan?v=1", c.Body);
    ++seq;
    ASSERT_EQ(200, r.Status) << c.Body;
    if (first.empty()) first = Wire(r);
    EXPECT_EQ(first, Wire(r)) << c.Stage << ": " << c.Body.substr(0, 60);
    // The service itself still knows where each post failed.
    char name[32];
    std::snprintf(name, sizeof name, "%06d-scan", seq);
    EXPECT_EQ(c.Body, Kept(std::string(name) + ".body"));
    EXPECT_EQ(0u, Kept(std::string(name) + ".fault").rfind(std::string(c.Stage) + ": ", 0))
        << c.Stage << " vs " << Kept(std::string(name) + ".fault");
  }
  EXPECT_NE(std::string::npos, first.find("<errcode>101</errcode>")) << first;
  // A request that decodes but breaks the layout is still named.
  THttpReply layout = Post(Port(), "/api/1/scan", EncodeRequest("<userreq>\r\n", pem));
  EXPECT_NE(std::string::npos, layout.Body.find("<errcode>102</errcode>")) << layout.Body;
}

TEST_F(OpenNetwork, PostsBeyondTheBlockCapAreNotDecrypted) {
  FOptions.MaxBlocks = 4;
  Start();
  // Texts that fill four and five blocks exactly (stored zlib streams are 11 bytes longer).
  const std::string four = EncodeRequest(std::string(4 * 117 - 11, 'x'), TestKeys().PublicPem, 0);
  const std::string five = EncodeRequest(std::string(5 * 117 - 11, 'x'), TestKeys().PublicPem, 0);
  EXPECT_NE(std::string::npos, Post(Port(), "/api/1/scan", four).Body.find("<errcode>102<"));
  EXPECT_NE(std::string::npos, Post(Port(), "/api/1/scan", five).Body.find("<errcode>101<"));
  EXPECT_EQ("rsa: 5 blocks, more than the 4 a request may have", Kept("000002-scan.fault"));
}

// A connection that sends nothing after its first bytes.
int Connect(int port, int receiveBuffer = 0) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (receiveBuffer > 0)
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  timeval tv{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Peers that hold a connection open after their request: one that keeps sending after the
// answer, one that takes a download slower than the service allows. Each is cut at its limit
// while the service goes on answering others.
TEST_F(OpenNetwork, SlowPeersAreCutWhileOthersAreServed) {
  FOptions.Limits.MaxConnections = 4;  // two slow peers, and room for the others
  FOptions.Limits.DrainMs = 300;
  FOptions.Limits.MinRate = 100 * 1000;  // a 16 KiB piece must be taken within 164 ms
  FOptions.ToolsDir = FDir + "/tools";
  mkdir(FOptions.ToolsDir.c_str(), 0755);
  const size_t bigSize = 32u << 20;
  WriteFile(FOptions.ToolsDir + "/big.bin", std::string(bigSize, 'b'));
  Start();
  const std::string scan = EncodeRequest(ScanText(), TestKeys().PublicPem);

  // Every 50 ms one more byte after the answer, for at most 10 s.
  int trickled = -1;
  std::thread trickler([&] {
    int fd = Connect(Port());
    std::string req =
        "POST /api/1/scan HTTP/1.0\r\nContent-Length: " + std::to_string(scan.size()) + "\r\n\r\n" +
        scan;
    send(fd, req.data(), req.size(), MSG_NOSIGNAL);
    char buf[4096];
    while (recv(fd, buf, sizeof buf, 0) > 0) {
    }
    for (int i = 0; i < 200; ++i) {
      if (send(fd, "x", 1, MSG_NOSIGNAL) < 0) {
        trickled = i;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    close(fd);
  });
  // A download taken 1 KiB every 20 ms (50 KB/s), for at most 10 s.
  size_t received = 0;
  bool ended = false;
  std::thread reader([&] {
    int fd = Connect(Port(), 4096);
    std::string req = "GET /files/big.bin HTTP/1.0\r\n\r\n";
    send(fd, req.data(), req.size(), MSG_NOSIGNAL);
    char buf[1024];
    for (int i = 0; i < 500 && !ended; ++i) {
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0)
        ended = true;
      else
        received += static_cast<size_t>(n);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    close(fd);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(200, Post(Port(), "/api/1/scan", scan).Status) << i;
  trickler.join();
  reader.join();
  EXPECT_GE(trickled, 0) << "the peer that kept sending was never cut";
  EXPECT_TRUE(ended) << "the slow download was never cut; " << received << " bytes taken";
  EXPECT_LT(received, bigSize);
}

TEST_F(OpenNetwork, StateIsTheServiceUsersOnly) {
  // A folder left readable by everyone is closed when the service takes it.
  mkdir(FOptions.StateDir.c_str(), 0755);
  Start();
  Post(Port(), "/api/1/scan", EncodeRequest(ScanText(), TestKeys().PublicPem));
  Post(Port(), "/api/1/scan", "data=AAAA");
  auto mode = [](const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
  };
  EXPECT_EQ(0700, mode(FOptions.StateDir));
  EXPECT_EQ(0700, mode(FOptions.StateDir + "/requests"));
  std::vector<std::string> files = {"access.log"};
  for (const char* name : {"last-scan.txt", "000001-scan.txt", "000001-scan.answer",
                           "000002-scan.body", "000002-scan.fault"})
    files.push_back(std::string("requests/") + name);
  for (const auto& file : files) EXPECT_EQ(0600, mode(FOptions.StateDir + "/" + file)) << file;
}

std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    }
    closedir(d);
  }
  return names;
}

TEST_F(OpenNetwork, KeepsNoRequestsWhenToldSo) {
  FOptions.KeepRequests = 0;
  Start();
  EXPECT_EQ(200,
            Post(Port(), "/api/1/scan", EncodeRequest(ScanText(), TestKeys().PublicPem)).Status);
  Post(Port(), "/api/1/drvreq", EncodeRequest(DriverRequestText(), TestKeys().PublicPem));
  Post(Port(), "/api/1/scan", "data=AAAA");
  EXPECT_EQ(std::vector<std::string>(), Listing(FOptions.StateDir + "/requests"));
}

}  // namespace
}  // namespace zel::refsvc::test
