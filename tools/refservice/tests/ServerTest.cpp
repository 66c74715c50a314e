#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "Codec.h"
#include "Peer.h"
#include "Service.h"

namespace zel::refsvc::test {
namespace {

class Server : public ::testing::Test {
 protected:
  void SetUp() override {
    FState = MakeTempDir();
    WriteFile(FState + "/key.pem", TestKeys().PrivatePem);
    TServiceOptions o;
    o.KeyPath = FState + "/key.pem";
    o.CatalogDir = ZEL_TEST_CATALOG;
    o.StateDir = FState + "/state";
    FService = std::make_unique<TService>(o);
    FThread = std::thread([this] { FService->Run(); });
  }
  void TearDown() override {
    FService->Stop();
    FThread.join();
    std::system(("rm -rf " + FState).c_str());
  }
  int Port() const { return FService->Port(); }
  void Faults(const std::string& text) { WriteFile(FState + "/state/faults", text); }
  THttpReply Scan(const std::vector<TTestDevice>& devices, const std::string& headers = "") {
    return Post(Port(), "/api/1/scan?v=1.0.0.7&hash=X&lang=en",
                EncodeRequest(ScanRequest(devices), TestKeys().PublicPem), headers);
  }
  THttpReply Download(const std::string& name, const std::string& headers = "") {
    return Get(Port(), "/files/" + name, headers);
  }
  std::string Archive(const std::string& name) {
    return ReadFile(std::string(ZEL_TEST_CATALOG) + "/" + name);
  }
  const TPackage& Package(const std::string& name) {
    return *FService->Catalog().FindArchive(name);
  }

  std::string FState;
  std::unique_ptr<TService> FService;
  std::thread FThread;
};

std::string Value(const std::string& text, const std::string& tag, size_t from = 0) {
  size_t a = text.find("<" + tag + ">", from);
  size_t b = text.find("</" + tag + ">", from);
  if (a == std::string::npos || b == std::string::npos) return "(absent)";
  return text.substr(a + tag.size() + 2, b - a - tag.size() - 2);
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = 0; (p = text.find(what, p)) != std::string::npos; p += what.size()) ++n;
  return n;
}

TTestDevice Device(const std::string& hw, const std::string& date = "6-21-2006") {
  TTestDevice d;
  d.HardwareIds = hw;
  d.Date = date;
  d.Version = "1.0.0.0";
  return d;
}

TEST_F(Server, AnswersAScanWithOffersAndKeepsTheRequest) {
  THttpReply r = Scan({Device("PCI\\VEN_FFFF&DEV_0001"), Device("PCI\\VEN_10DE&DEV_1C82"),
                       Device("PCI\\VEN_1002&DEV_67DF", "")});
  ASSERT_EQ(200, r.Status) << r.Head;
  EXPECT_EQ("", r.HeaderValue("Content-Encoding"));
  EXPECT_EQ("30", Value(r.Body, "dage"));
  EXPECT_EQ(0u, Count(r.Body, "<errcode>"));
  EXPECT_EQ(2u, Count(r.Body, "<dev>"));
  const TPackage& p = Package("display-sample.zip");
  size_t second = r.Body.find("<dev>", r.Body.find("<dev>") + 1);
  EXPECT_EQ("2", Value(r.Body, "id"));
  EXPECT_EQ("3", Value(r.Body, "id", second));
  const char* tags[] = {"id",  "date",  "vers",  "vendor", "iddrv",  "hwid",  "inffile",
                        "url", "fsize", "fhash", "rank",   "sorder", "iorder"};
  for (const char* tag : tags) EXPECT_EQ(2u, Count(r.Body, std::string("<") + tag + ">")) << tag;
  EXPECT_EQ("2025-03-14", Value(r.Body, "date"));
  EXPECT_EQ("PCI\\VEN_10DE&DEV_1C82", Value(r.Body, "hwid"));
  EXPECT_EQ("Display\\nvsample.inf", Value(r.Body, "inffile"));
  EXPECT_EQ("http://127.0.0.1:" + std::to_string(Port()) + "/files/display-sample.zip",
            Value(r.Body, "url"));
  EXPECT_EQ(std::to_string(Archive("display-sample.zip").size()), Value(r.Body, "fsize"));
  EXPECT_EQ(Md5HexUpper(Archive("display-sample.zip")), Value(r.Body, "fhash"));
  EXPECT_EQ(std::to_string(p.Id), Value(r.Body, "iddrv"));
  EXPECT_EQ("2", Value(r.Body, "sorder"));
  EXPECT_EQ("1", Value(r.Body, "sorder", second));
  // Every decoded request stays in the state folder for the test to read.
  EXPECT_EQ(ScanRequest({Device("PCI\\VEN_FFFF&DEV_0001"), Device("PCI\\VEN_10DE&DEV_1C82"),
                         Device("PCI\\VEN_1002&DEV_67DF", "")}),
            ReadFile(FState + "/state/requests/last-scan.txt"));
  EXPECT_EQ(r.Body, ReadFile(FState + "/state/requests/000001-scan.answer"));
  EXPECT_NE(
      std::string::npos,
      ReadFile(FState + "/state/access.log").find("POST /api/1/scan?v=1.0.0.7&hash=X&lang=en 200"));
}

TEST_F(Server, NamesClientFaultsInTheAnswer) {
  std::string broken = ScanRequest({Device("PCI\\VEN_10DE&DEV_1C82")});
  broken.replace(broken.find("\t\t\t<vers>"), 3, "\t\t");
  THttpReply layout = Post(Port(), "/api/1/scan", EncodeRequest(broken, TestKeys().PublicPem));
  EXPECT_EQ(200, layout.Status);
  EXPECT_EQ("102", Value(layout.Body, "errcode"));
  EXPECT_EQ("10", Value(layout.Body, "interrcode"));
  EXPECT_NE(std::string::npos, Value(layout.Body, "errmsg").find("[vers] indented by 3"))
      << layout.Body;
  EXPECT_EQ(0u, Count(layout.Body, "<dev>"));

  THttpReply packet = Post(Port(), "/api/1/scan", "data=AAAA");
  EXPECT_EQ("101", Value(packet.Body, "errcode"));
  EXPECT_EQ("data=AAAA", ReadFile(FState + "/state/requests/000002-scan.body"));

  THttpReply request =
      Post(Port(), "/api/1/drvreq?v=1", EncodeRequest(DriverRequestText(), TestKeys().PublicPem));
  EXPECT_EQ("30", Value(request.Body, "dage"));
  EXPECT_EQ(0u, Count(request.Body, "<errcode>"));
  EXPECT_EQ(0u, Count(request.Body, "<devlist>"));
  EXPECT_EQ(DriverRequestText(), ReadFile(FState + "/state/requests/last-drvreq.txt"));
  EXPECT_EQ(404, Post(Port(), "/api/2/scan", "data=").Status);
}

TEST_F(Server, GzipsAnswersOnlyForClientsThatAcceptIt) {
  std::vector<TTestDevice> devices = {Device("PCI\\VEN_10DE&DEV_1C82")};
  std::string plain = Scan(devices).Body;
  THttpReply gz = Scan(devices, "Accept-Encoding: gzip\r\n");
  EXPECT_EQ("gzip", gz.HeaderValue("Content-Encoding"));
  EXPECT_EQ(std::to_string(gz.Body.size()), gz.HeaderValue("Content-Length"));
  std::string inflated;
  ASSERT_TRUE(GzipDecompress(gz.Body, inflated));
  EXPECT_EQ(plain, inflated);
  EXPECT_EQ(
      "", Scan(devices, "Accept-Encoding: gzip;q=0, identity\r\n").HeaderValue("Content-Encoding"));
  Faults("no_gzip=1\n");
  EXPECT_EQ("", Scan(devices, "Accept-Encoding: gzip\r\n").HeaderValue("Content-Encoding"));
}

TEST_F(Server, ServesArchivesWithRanges) {
  const std::string file = Archive("net-intel.zip");
  const std::string size = std::to_string(file.size());
  THttpReply whole = Download("net-intel.zip");
  EXPECT_EQ(200, whole.Status);
  EXPECT_EQ(size, whole.HeaderValue("Content-Length"));
  EXPECT_EQ(file, whole.Body);

  struct TCase {
    std::string Range;
    int Status;
    size_t First, Count;
    std::string ContentRange;
  } cases[] = {
      {"bytes=1000-", 206, 1000, file.size() - 1000,
       "bytes 1000-" + std::to_string(file.size() - 1) + "/" + size},
      {"bytes=10-19", 206, 10, 10, "bytes 10-19/" + size},
      {"bytes=-5", 206, file.size() - 5, 5,
       "bytes " + std::to_string(file.size() - 5) + "-" + std::to_string(file.size() - 1) + "/" +
           size},
      {"bytes=0-1,5-6", 200, 0, file.size(), ""},
      {"pages=1-2", 200, 0, file.size(), ""},
      {"bytes=" + size + "-", 416, 0, 0, "bytes */" + size},
  };
  for (const auto& c : cases) {
    THttpReply r = Download("net-intel.zip", "Range: " + c.Range + "\r\n");
    EXPECT_EQ(c.Status, r.Status) << c.Range;
    EXPECT_EQ(c.ContentRange, r.HeaderValue("Content-Range")) << c.Range;
    if (c.Status != 416) {
      EXPECT_EQ(file.substr(c.First, c.Count), r.Body) << c.Range;
    }
  }
  EXPECT_EQ(404, Download("nothing.zip").Status);
  EXPECT_EQ(404, Download("..%2Fcatalog%2Fnet-intel.zip").Status);
  EXPECT_EQ(200, Get(Port(), "/site/?setlang=en&redir=/support/").Status);
}

TEST(ServerTools, ServesPlainFilesOfTheToolsFolderOnly) {
  const std::string dir = MakeTempDir();
  WriteFile(dir + "/key.pem", TestKeys().PrivatePem);
  mkdir((dir + "/tools").c_str(), 0755);
  WriteFile(dir + "/tools/tool1-setup.exe", "MZ stub bytes");
  WriteFile(dir + "/tools/.hidden", "not for peers");
  WriteFile(dir + "/secret.txt", "outside the folder");
  TServiceOptions o;
  o.KeyPath = dir + "/key.pem";
  o.CatalogDir = ZEL_TEST_CATALOG;
  o.StateDir = dir + "/state";
  o.ToolsDir = dir + "/tools";
  TService service(o);
  std::thread thread([&] { service.Run(); });
  THttpReply tool = Get(service.Port(), "/files/tool1-setup.exe");
  EXPECT_EQ(200, tool.Status);
  EXPECT_EQ("MZ stub bytes", tool.Body);
  EXPECT_EQ(206, Get(service.Port(), "/files/tool1-setup.exe", "Range: bytes=3-\r\n").Status);
  // Catalog archives still come first; nothing but a plain name of the folder is served.
  EXPECT_EQ(200, Get(service.Port(), "/files/net-intel.zip").Status);
  for (const char* name :
       {".hidden", "..%2Fsecret.txt", "%2E%2E%2Fsecret.txt", "tools%2Ftool1-setup.exe",
        "nothing.exe", "tool1-setup.exe%2", "tool1-setup.exe%zz"})
    EXPECT_EQ(404, Get(service.Port(), std::string("/files/") + name).Status) << name;
  service.Stop();
  thread.join();
  std::system(("rm -rf " + dir).c_str());
}

TEST_F(Server, BreaksAnswersOnRequest) {
  std::vector<TTestDevice> devices = {Device("PCI\\VEN_10DE&DEV_1C82")};
  const std::string md5 = Md5HexUpper(Archive("display-sample.zip"));

  Faults("api_status=500\n");
  EXPECT_EQ(500, Scan(devices).Status);

  Faults("errcode=103\nerrmsg=Database is down\ninterrcode=7\n");
  THttpReply error = Scan(devices);
  EXPECT_EQ(200, error.Status);
  EXPECT_EQ("103", Value(error.Body, "errcode"));
  EXPECT_EQ("Database is down", Value(error.Body, "errmsg"));
  EXPECT_EQ("7", Value(error.Body, "interrcode"));
  EXPECT_EQ(0u, Count(error.Body, "<dev>"));

  Faults("no_offers=1\n");
  THttpReply none = Scan(devices);
  EXPECT_EQ("30", Value(none.Body, "dage"));
  EXPECT_EQ(1u, Count(none.Body, "<devlist>"));
  EXPECT_EQ(0u, Count(none.Body, "<dev>"));

  Faults("empty_answer=1\n");
  THttpReply empty = Scan(devices);
  EXPECT_EQ(200, empty.Status);
  EXPECT_EQ("", empty.Body);
  EXPECT_EQ("0", empty.HeaderValue("Content-Length"));

  Faults("drop_api=1\n");
  THttpReply dropped = Scan(devices);
  EXPECT_TRUE(dropped.Connected);
  EXPECT_EQ(0, dropped.Status);
  EXPECT_EQ("", dropped.Head);

  Faults("wrong_size=1\nwrong_digest=1\ndage=7\n");
  THttpReply wrong = Scan(devices);
  EXPECT_EQ(std::to_string(Archive("display-sample.zip").size() + 1), Value(wrong.Body, "fsize"));
  EXPECT_NE(md5, Value(wrong.Body, "fhash"));
  EXPECT_EQ(32u, Value(wrong.Body, "fhash").size());
  EXPECT_EQ("7", Value(wrong.Body, "dage"));

  Faults("lower_digest=1\n");
  std::string lower = md5;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(lower, Value(Scan(devices).Body, "fhash"));

  // One broken exchange, then the service is well again.
  Faults("api_status=503\ntimes=1\n");
  EXPECT_EQ(503, Scan(devices).Status);
  EXPECT_EQ(200, Scan(devices).Status);
}

TEST_F(Server, BreaksDownloadsOnRequest) {
  const std::string file = Archive("audio-sample.zip");
  Faults("cut_after=100\n");
  THttpReply cut = Download("audio-sample.zip");
  EXPECT_EQ(200, cut.Status);
  EXPECT_EQ(std::to_string(file.size()), cut.HeaderValue("Content-Length"));
  EXPECT_EQ(file.substr(0, 100), cut.Body);

  Faults("cut_after=100\n");  // counts from the start of this answer's body
  EXPECT_EQ(file.substr(2000, 100), Download("audio-sample.zip", "Range: bytes=2000-\r\n").Body);

  Faults("no_length=1\nignore_range=1\n");
  THttpReply whole = Download("audio-sample.zip", "Range: bytes=2000-\r\n");
  EXPECT_EQ(200, whole.Status);
  EXPECT_EQ("", whole.HeaderValue("Content-Length"));
  EXPECT_EQ(file, whole.Body);

  Faults("slow=400000\n");
  EXPECT_EQ(file, Download("audio-sample.zip").Body);

  Faults("files_status=500\n");
  EXPECT_EQ(500, Download("audio-sample.zip").Status);

  Faults("drop_files=1\n");
  THttpReply dropped = Download("audio-sample.zip");
  EXPECT_TRUE(dropped.Connected);
  EXPECT_EQ("", dropped.Head);
}

TEST_F(Server, RefusesAndResetsConnectionsOnRequest) {
  std::vector<TTestDevice> devices = {Device("PCI\\VEN_10DE&DEV_1C82")};
  Faults("reset=1\n");
  THttpReply reset = Scan(devices);
  EXPECT_TRUE(reset.Reset);
  EXPECT_EQ(0, reset.Status);

  Faults("refuse=1\n");
  THttpReply refused;
  for (int i = 0; i < 50 && (refused = Scan(devices)).Connected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(refused.Connected);

  Faults("");
  THttpReply back;
  for (int i = 0; i < 50 && !(back = Scan(devices)).Connected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(200, back.Status);
}

TEST_F(Server, SendsPhoneSupportImagesTheClientLacks) {
  Faults("phsupp=1\n");
  const std::string png1 = Archive("phsp1.png"), png2 = Archive("phsp2.png");
  THttpReply both = Scan({});
  EXPECT_EQ("1", Value(both.Body, "showphsupp"));
  EXPECT_EQ("+1-555-0100", Value(both.Body, "phsupp_number"));
  std::string img = Value(both.Body, "imgdata");
  EXPECT_EQ("<img idprogimg='1'>" + Base64Encode(png1) + "</img><img idprogimg='2'>" +
                Base64Encode(png2) + "</img>",
            img);

  std::string header = RequestHeader(false, "#" + Md5HexUpper(png1));
  THttpReply second = Post(Port(), "/api/1/scan",
                           EncodeRequest(ScanRequest({}, nullptr, header), TestKeys().PublicPem));
  EXPECT_EQ("<img idprogimg='2'>" + Base64Encode(png2) + "</img>", Value(second.Body, "imgdata"));
}

TEST(ServerOnAllAddresses, HandsOutTheAddressTheClientUsed) {
  std::string dir = MakeTempDir();
  WriteFile(dir + "/key.pem", TestKeys().PrivatePem);
  TServiceOptions o;
  o.Host = "0.0.0.0";
  o.KeyPath = dir + "/key.pem";
  o.CatalogDir = ZEL_TEST_CATALOG;
  o.StateDir = dir + "/state";
  TService service(o);
  std::thread run([&service] { service.Run(); });
  std::string body =
      EncodeRequest(ScanRequest({Device("PCI\\VEN_10DE&DEV_1C82")}), TestKeys().PublicPem);
  std::string host = "localhost:" + std::to_string(service.Port());
  THttpReply r = Exchange(service.Port(), "POST /api/1/scan HTTP/1.0\r\nHost: " + host +
                                              "\r\nContent-Length: " + std::to_string(body.size()) +
                                              "\r\n\r\n" + body);
  EXPECT_EQ("http://" + host + "/files/display-sample.zip", Value(r.Body, "url"));
  service.Stop();
  run.join();
  std::system(("rm -rf " + dir).c_str());
}

// A connection that sends part of a request and then nothing.
int SlowPeer(int port, const std::string& bytes) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
  send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  return fd;
}

// Under a flood of slow connections and oversized posts the service holds its limits and
// still answers a normal scan; its state folder and log stay bounded and unforgeable.
TEST(ServerLimits, FloodsAreHeldWithinTheLimits) {
  std::string dir = MakeTempDir();
  WriteFile(dir + "/key.pem", TestKeys().PrivatePem);
  TServiceOptions o;
  o.KeyPath = dir + "/key.pem";
  o.CatalogDir = ZEL_TEST_CATALOG;
  o.StateDir = dir + "/state";
  o.Limits.MaxConnections = 6;
  o.Limits.RequestDeadlineMs = 800;
  o.Limits.MaxBody = 64 * 1024;
  o.KeepRequests = 3;
  TService service(o);
  std::thread run([&service] { service.Run(); });
  const int port = service.Port();
  const std::string scan =
      EncodeRequest(ScanRequest({Device("PCI\\VEN_10DE&DEV_1C82")}), TestKeys().PublicPem);

  // Slow peers take every slot: the next one is told so at once, not queued.
  std::vector<int> slow;
  for (int i = 0; i < 6; ++i)
    slow.push_back(SlowPeer(port, "POST /api/1/scan HTTP/1.0\r\nContent-Length: 10\r\n\r\nab"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(503, Post(port, "/api/1/scan", scan).Status);
  // The deadline frees them, however patient they are, and a scan is answered again.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  for (int fd : slow) {
    char c;
    EXPECT_LE(recv(fd, &c, 1, 0), 0);
    close(fd);
  }
  THttpReply ok = Post(port, "/api/1/scan", scan);
  EXPECT_EQ(200, ok.Status);
  EXPECT_NE(std::string::npos, ok.Body.find("/files/display-sample.zip"));

  // A post beyond the body limit is refused unread.
  EXPECT_EQ(413, Exchange(port, "POST /api/1/scan HTTP/1.0\r\nContent-Length: 70000\r\n\r\n").Status);

  // Unreadable bodies: only the latest few requests keep files.
  for (int i = 0; i < 6; ++i) Post(port, "/api/1/scan", "data=AAAA" + std::to_string(i));
  for (const char* kind : {"body", "fault"}) {
    int kept = 0;
    for (int seq = 1; seq <= 12; ++seq) {
      char name[64];
      std::snprintf(name, sizeof name, "/state/requests/%06d-scan.%s", seq, kind);
      struct stat st {};
      if (stat((dir + name).c_str(), &st) == 0) ++kept;
    }
    EXPECT_LE(kept, 3) << kind;
    EXPECT_GE(kept, 1) << kind;
  }

  // Control characters cannot start a line of the access log or close a field.
  Exchange(port, "GET /x\nforged\x1b[0m HTTP/1.0\r\nRange: a\"b\x01\r\n\r\n");
  service.Stop();
  run.join();
  const std::string log = ReadFile(dir + "/state/access.log");
  EXPECT_EQ(std::string::npos, log.find("\nforged"));
  EXPECT_NE(std::string::npos, log.find("/x\\x0aforged\\x1b[0m")) << log;
  EXPECT_NE(std::string::npos, log.find("range=\"a\\x22b\\x01\"")) << log;
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
}  // namespace zel::refsvc::test
