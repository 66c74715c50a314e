#include "Service.h"

#include "Hostile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "Codec.h"

namespace zel::refsvc {

namespace {

// The state folder holds decoded inventories of the clients' machines: the service's user
// alone may read it, whatever mode the folder had before.
void MakePrivateDir(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
  }
  if (chmod(path.c_str(), 0700) != 0) {
    throw std::runtime_error("cannot restrict " + path + ": " + std::strerror(errno));
  }
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string ReadOptional(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Whether the Accept-Encoding header lets us answer with gzip (a q of 0 refuses it).
bool AcceptsGzip(const std::string& header) {
  std::istringstream in(header);
  std::string item;
  while (std::getline(in, item, ',')) {
    size_t semi = item.find(';');
    std::string token = item.substr(0, semi);
    token.erase(0, token.find_first_not_of(" \t"));
    token.erase(token.find_last_not_of(" \t") + 1);
    for (auto& c : token) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (token != "gzip" && token != "x-gzip") continue;
    if (semi != std::string::npos) {
      std::string params = item.substr(semi + 1);
      size_t q = params.find("q=");
      if (q != std::string::npos && std::strtod(params.c_str() + q + 2, nullptr) <= 0) return false;
    }
    return true;
  }
  return false;
}

struct TRange {
  enum { None, Partial, Unsatisfiable } Kind = None;
  uint64_t First = 0, Last = 0;
};

// One "bytes=" range; several ranges or a malformed header are ignored (the whole file goes).
TRange ParseRange(const std::string& header, uint64_t size) {
  TRange r;
  const std::string prefix = "bytes=";
  if (header.compare(0, prefix.size(), prefix) != 0) return r;
  std::string ranges = header.substr(prefix.size());
  if (ranges.find(',') != std::string::npos) return r;
  size_t dash = ranges.find('-');
  if (dash == std::string::npos) return r;
  std::string a = ranges.substr(0, dash), b = ranges.substr(dash + 1);
  auto digits = [](const std::string& s) {
    return !s.empty() && s.size() < 19 && s.find_first_not_of("0123456789") == std::string::npos;
  };
  if (a.empty()) {  // the last n bytes
    if (!digits(b) || std::stoull(b) == 0) return r;
    uint64_t n = std::min<uint64_t>(std::stoull(b), size);
    if (size == 0) return r.Kind = TRange::Unsatisfiable, r;
    r.Kind = TRange::Partial;
    r.First = size - n;
    r.Last = size - 1;
    return r;
  }
  if (!digits(a) || (!b.empty() && !digits(b))) return r;
  uint64_t first = std::stoull(a);
  uint64_t last = b.empty() ? (size ? size - 1 : 0) : std::stoull(b);
  if (!b.empty() && last < first) return r;
  if (first >= size) return r.Kind = TRange::Unsatisfiable, r;
  r.Kind = TRange::Partial;
  r.First = first;
  r.Last = std::min(last, size - 1);
  return r;
}

// What a peer sent, as one log field: control bytes, quotes, backslashes and bytes beyond
// ASCII as \xHH, so that no request can end a line or fake a field of the access log.
std::string Escaped(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace

TService::TService(const TServiceOptions& options)
    : FOptions(options),
      FKey(TPrivateKey::FromPemFile(options.KeyPath)),
      FCatalog(TCatalog::Load(options.CatalogDir, FWarnings)),
      FFaults(options.StateDir + "/faults") {
  MakePrivateDir(options.StateDir);
  MakePrivateDir(options.StateDir + "/requests");
  chmod((options.StateDir + "/access.log").c_str(), 0600);  // one of an earlier run
  FImages.Png1 = ReadOptional(options.CatalogDir + "/phsp1.png");
  FImages.Png2 = ReadOptional(options.CatalogDir + "/phsp2.png");
  // A connection's faults are chosen before it is read and hold for its one request.
  FServer = std::make_unique<THttpServer>(
      options.Host, options.Port,
      [this](const THttpRequest& req, THttpConnection& conn) {
        Handle(req, conn, std::any_cast<const TFaults&>(conn.Context));
      },
      [this](THttpConnection& conn) {
        TFaults faults = FFaults.ForRequest();
        conn.Context = faults;
        return !faults.Reset;
      },
      [this]() { return FFaults.RefuseNow(); }, options.Limits);
}

std::string TService::BaseUrl() const {
  return "http://" + FOptions.Host + ":" + std::to_string(Port());
}

std::string TService::BaseUrlFor(const THttpRequest& req) const {
  // Listening on every address, the one the client reached us by is the one to hand back.
  std::string host = req.Header("host");
  bool plain = !host.empty() && host.find_first_of("/\\ \t\"<>") == std::string::npos;
  return FOptions.Host == "0.0.0.0" && plain ? "http://" + host : BaseUrl();
}

void TService::Handle(const THttpRequest& req, THttpConnection& conn, const TFaults& faults) {
  long seq = ++FSeq;
  const std::string api = "/api/1/";
  if (req.Method == "POST" && req.Path == api + "scan") {
    return HandleApi(req, conn, faults, TRequestKind::Scan, seq);
  }
  if (req.Method == "POST" && req.Path == api + "drvreq") {
    return HandleApi(req, conn, faults, TRequestKind::DriverRequest, seq);
  }
  if ((req.Method == "GET" || req.Method == "HEAD") && req.Path.rfind("/files/", 0) == 0) {
    return HandleDownload(req, conn, faults, seq);
  }
  if (req.Method == "GET" && (req.Path == "/site" || req.Path.rfind("/site/", 0) == 0)) {
    return HandleSite(req, conn, seq);
  }
  Log(seq, req, 404, 0);
  std::string body = "no such address\n";
  conn.Send(ResponseHead(
                req, 404,
                {{"Content-Type", "text/plain"}, {"Content-Length", std::to_string(body.size())}}) +
            body);
}

void TService::HandleApi(const THttpRequest& req, THttpConnection& conn, const TFaults& faults,
                         TRequestKind kind, long seq) {
  const char* kindName = kind == TRequestKind::Scan ? "scan" : "drvreq";
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "%06ld-%s", seq, kindName);

  TPacketResult packet = DecodePacket(req.Body, FKey, static_cast<size_t>(FOptions.MaxBlocks));
  const bool keep = FOptions.KeepRequests > 0;
  std::string answer;
  ForgetOld(seq);
  if (!packet.Ok) {
    // Whatever stage failed, the peer gets the same answer: telling RSA faults from zlib faults
    // would tell it whether a block it made up was well padded. Where it failed stays here.
    const std::string fault = packet.Stage + ": " + packet.Error;
    if (keep) {
      Keep(std::string(prefix) + ".body", req.Body.substr(0, kKeptBodyBytes));
      Keep(std::string(prefix) + ".fault", fault);
    }
    std::fprintf(stderr, "zel-refservice: request %ld: packet not readable: %s\n", seq,
                 Escaped(fault).c_str());
    answer = BuildErrorAnswer(kErrPacket, "Packet not readable", 1, faults.Dage);
  } else {
    if (keep) {
      Keep(std::string(prefix) + ".txt", packet.Text);
      Keep(std::string("last-") + kindName + ".txt", packet.Text);
    }
    TParseResult parsed = ParseRequest(packet.Text, kind);
    if (!parsed.Ok) {
      answer = BuildErrorAnswer(kErrLayout, "Request layout: " + parsed.Error, 10, faults.Dage);
    } else {
      auto items = kind == TRequestKind::Scan && !faults.NoOffers
                       ? ChooseOffers(FCatalog, parsed.Request)
                       : std::vector<TAnswerItem>();
      answer = BuildAnswer(&parsed.Request, items, faults, FImages, BaseUrlFor(req));
    }
  }
  if (FOptions.KeepRequests > 0) Keep(std::string(prefix) + ".answer", answer);

  if (faults.DropApi) {
    Log(seq, req, 0, 0);
    return;
  }
  if (!faults.Hostile.empty()) {
    uint64_t sent = 0;
    int status = SendHostileAnswer(faults.Hostile, answer, conn, sent,
                                   [this] { return FServer->Stopping(); });
    Log(seq, req, status, sent);
    return;
  }
  int status = faults.ApiStatus ? faults.ApiStatus : 200;
  std::string body = faults.ApiStatus     ? "service fault " + std::to_string(status) + "\n"
                     : faults.EmptyAnswer ? std::string()
                                          : answer;
  std::vector<std::pair<std::string, std::string>> headers = {
      {"Content-Type", "text/xml; charset=utf-8"}, {"Vary", "Accept-Encoding"}};
  if (!body.empty() && !faults.NoGzip && AcceptsGzip(req.Header("accept-encoding"))) {
    body = GzipCompress(body);
    headers.emplace_back("Content-Encoding", "gzip");
  }
  headers.emplace_back("Content-Length", std::to_string(body.size()));
  conn.Send(ResponseHead(req, status, headers) + body);
  Log(seq, req, status, body.size());
}

namespace {
bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name[0] == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}
}  // namespace

void TService::HandleDownload(const THttpRequest& req, THttpConnection& conn, const TFaults& faults,
                              long seq) {
  const bool head = req.Method == "HEAD";
  std::string name;
  const TPackage* package = nullptr;
  const bool decoded = PercentDecode(req.Path.substr(7), false, name);
  if (decoded) package = FCatalog.FindArchive(name);
  // A partner tool installer: only a plain name (no folder, no leading dot) of the tools folder.
  TPackage tool;
  if (!package && decoded && !FOptions.ToolsDir.empty() && IsPlainFileName(name)) {
    tool.Archive = name;
    tool.ArchivePath = FOptions.ToolsDir + "/" + name;
    struct stat tst {};
    if (stat(tool.ArchivePath.c_str(), &tst) == 0 && S_ISREG(tst.st_mode)) package = &tool;
  }
  auto simple = [&](int status, const std::string& body,
                    std::vector<std::pair<std::string, std::string>> extra = {}) {
    extra.emplace_back("Content-Type", "text/plain");
    extra.emplace_back("Content-Length", std::to_string(body.size()));
    conn.Send(ResponseHead(req, status, extra) + (head ? "" : body));
    Log(seq, req, status, head ? 0 : body.size());
  };
  if (!package) return simple(404, "no such archive\n");
  if (faults.DropFiles) return Log(seq, req, 0, 0);
  if (faults.FilesStatus) return simple(faults.FilesStatus, "service fault\n");

  std::ifstream in(package->ArchivePath, std::ios::binary);
  struct stat st {};
  if (!in || stat(package->ArchivePath.c_str(), &st) != 0)
    return simple(500, "archive unreadable\n");
  uint64_t size = static_cast<uint64_t>(st.st_size);

  TRange range;
  if (!faults.IgnoreRange) range = ParseRange(req.Header("range"), size);
  if (range.Kind == TRange::Unsatisfiable) {
    return simple(416, "range not satisfiable\n",
                  {{"Content-Range", "bytes */" + std::to_string(size)}});
  }
  uint64_t first = range.Kind == TRange::Partial ? range.First : 0;
  uint64_t count = range.Kind == TRange::Partial ? range.Last - range.First + 1 : size;
  std::vector<std::pair<std::string, std::string>> headers = {{"Content-Type", "application/zip"},
                                                              {"Accept-Ranges", "bytes"}};
  if (!faults.NoLength) headers.emplace_back("Content-Length", std::to_string(count));
  if (range.Kind == TRange::Partial) {
    headers.emplace_back("Content-Range", "bytes " + std::to_string(range.First) + "-" +
                                              std::to_string(range.Last) + "/" +
                                              std::to_string(size));
  }
  const int status = range.Kind == TRange::Partial ? 206 : 200;
  if (!conn.Send(ResponseHead(req, status, headers)) || head) return Log(seq, req, status, 0);

  uint64_t limit = faults.CutAfter >= 0 ? std::min<uint64_t>(count, faults.CutAfter) : count;
  size_t chunk = 16384;
  if (faults.Slow > 0)
    chunk = static_cast<size_t>(std::max<int64_t>(1, std::min<int64_t>(16384, faults.Slow / 10)));
  in.seekg(static_cast<std::streamoff>(first));
  std::string buf(chunk, '\0');
  uint64_t sent = 0;
  auto start = std::chrono::steady_clock::now();
  while (sent < limit && !FServer->Stopping()) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(chunk, limit - sent));
    in.read(buf.data(), static_cast<std::streamsize>(want));
    if (in.gcount() != static_cast<std::streamsize>(want)) break;
    if (!conn.Send(buf.substr(0, want))) break;
    sent += want;
    if (faults.Slow > 0) {
      auto due =
          start + std::chrono::microseconds(sent * 1000000 / static_cast<uint64_t>(faults.Slow));
      while (std::chrono::steady_clock::now() < due && !FServer->Stopping()) {
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            due - std::chrono::steady_clock::now(), std::chrono::milliseconds(100)));
      }
    }
  }
  Log(seq, req, status, sent);
}

void TService::HandleSite(const THttpRequest& req, THttpConnection& conn, long seq) {
  std::string body =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Zelmarine</title></head>"
      "<body><h1>Zelmarine</h1><p>This is the local driver service. Its catalog holds " +
      std::to_string(FCatalog.Packages().size()) + " driver packages.</p></body></html>\n";
  conn.Send(ResponseHead(req, 200,
                         {{"Content-Type", "text/html; charset=utf-8"},
                          {"Content-Length", std::to_string(body.size())}}) +
            body);
  Log(seq, req, 200, body.size());
}


void TService::Log(long seq, const THttpRequest& req, int status, uint64_t bytes) {
  std::ostringstream line;
  line << seq << ' ' << Escaped(req.Method) << ' ' << Escaped(req.Target) << ' ' << status << ' '
       << bytes << " range=\"" << Escaped(req.Header("range")) << "\" accept-encoding=\""
       << Escaped(req.Header("accept-encoding")) << "\" content-type=\""
       << Escaped(req.Header("content-type")) << "\" version=" << Escaped(req.Version) << '\n';
  const std::string text = line.str();
  std::lock_guard<std::mutex> hold(FLogLock);
  int fd = open((FOptions.StateDir + "/access.log").c_str(),
                O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  WriteAll(fd, text);
  close(fd);
}

void TService::ForgetOld(long seq) {
  // Every number up to seq - KeepRequests goes, downloads' numbers included (they keep no files).
  std::lock_guard<std::mutex> hold(FForgetLock);
  char prefix[32];
  for (; FForgotten < seq - FOptions.KeepRequests; ++FForgotten) {
    for (const char* kind : {"scan", "drvreq"}) {
      std::snprintf(prefix, sizeof prefix, "%06ld-%s", FForgotten + 1, kind);
      for (const char* suffix : {".txt", ".answer", ".body", ".fault"})
        std::remove((FOptions.StateDir + "/requests/" + prefix + suffix).c_str());
    }
  }
}

void TService::Keep(const std::string& name, const std::string& bytes) {
  // Connections write at once (two scans both replace last-scan.txt): each writer has a
  // temporary file of its own, made for the service's user only, and renames it in one step.
  const std::string path = FOptions.StateDir + "/requests/" + name;
  std::string tmp = path + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return;
  const bool written = WriteAll(fd, bytes);
  close(fd);
  if (!written || std::rename(tmp.c_str(), path.c_str()) != 0) std::remove(tmp.c_str());
}

}  // namespace zel::refsvc
