#include "Peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zel::refsvc::test {

namespace {

std::string BioText(BIO* bio) {
  char* data = nullptr;
  long len = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(len));
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

void Row(std::string& out, int tabs, const std::string& tag, const std::string& value) {
  out += std::string(tabs, '\t') + "<" + tag + ">" + value + "</" + tag + ">\r\n";
}

}  // namespace

TKeyPair MakeKeys() {
  EVP_PKEY* key = EVP_RSA_gen(1024);
  if (!key) throw std::runtime_error("RSA key generation failed");
  TKeyPair pair;
  BIO* priv = BIO_new(BIO_s_mem());
  BIO* pub = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(priv, key, nullptr, nullptr, 0, nullptr, nullptr);
  PEM_write_bio_PUBKEY(pub, key);
  pair.PrivatePem = BioText(priv);
  pair.PublicPem = BioText(pub);
  BIO_free(priv);
  BIO_free(pub);
  EVP_PKEY_free(key);
  return pair;
}

const TKeyPair& TestKeys() {
  static const TKeyPair keys = MakeKeys();
  return keys;
}

std::string ZlibCompress(const std::string& text, int level) {
  uLongf len = compressBound(static_cast<uLong>(text.size()));
  std::string out(len, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(text.data()),
            static_cast<uLong>(text.size()), level);
  out.resize(len);
  return out;
}

std::string Base64Lines(const std::string& bytes) {
  std::string plain(4 * ((bytes.size() + 2) / 3) + 1, '\0'), out;
  plain.resize(static_cast<size_t>(EVP_EncodeBlock(
      reinterpret_cast<unsigned char*>(plain.data()),
      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()))));
  // A break after every 19th complete group, padded groups excepted.
  size_t complete = bytes.size() / 3 * 4;
  for (size_t i = 0; i < plain.size(); ++i) {
    out += plain[i];
    if ((i + 1) % 76 == 0 && i + 1 <= complete) out += "\r\n";
  }
  return out;
}

std::string UrlEncode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) ||
        std::string("!$'()*-.@_").find(static_cast<char>(c)) != std::string::npos) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

namespace {
EVP_PKEY* PublicKey(const std::string& publicPem) {
  BIO* bio = BIO_new_mem_buf(publicPem.data(), static_cast<int>(publicPem.size()));
  EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (!key) throw std::runtime_error("not a PEM public key");
  return key;
}

std::string Encrypt(EVP_PKEY* key, int padding, const std::string& plain) {
  const size_t block = static_cast<size_t>(EVP_PKEY_get_size(key));
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
  EVP_PKEY_encrypt_init(ctx);
  EVP_PKEY_CTX_set_rsa_padding(ctx, padding);
  std::string out(block, '\0');
  size_t len = block;
  int ok = EVP_PKEY_encrypt(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                            reinterpret_cast<const unsigned char*>(plain.data()), plain.size());
  EVP_PKEY_CTX_free(ctx);
  if (ok <= 0 || len != block) throw std::runtime_error("RSA encryption failed");
  std::reverse(out.begin(), out.end());  // the client's CryptoAPI writes it this way round
  return out;
}
}  // namespace

std::string EncryptCompressed(const std::string& compressed, const std::string& publicPem) {
  EVP_PKEY* key = PublicKey(publicPem);
  const size_t block = static_cast<size_t>(EVP_PKEY_get_size(key));
  std::string cipher;
  for (size_t off = 0; off < compressed.size(); off += block - 11)
    cipher += Encrypt(key, RSA_PKCS1_PADDING, compressed.substr(off, block - 11));
  EVP_PKEY_free(key);
  return cipher;
}

std::string EncryptRawBlock(const std::string& plain, const std::string& publicPem) {
  EVP_PKEY* key = PublicKey(publicPem);
  std::string out = Encrypt(key, RSA_NO_PADDING, plain);
  EVP_PKEY_free(key);
  return out;
}

std::string EncodeEncrypted(const std::string& cipher) {
  return "data=" + UrlEncode(Base64Lines(cipher));
}

std::string EncodeCompressed(const std::string& compressed, const std::string& publicPem) {
  return EncodeEncrypted(EncryptCompressed(compressed, publicPem));
}

std::string EncodeRequest(const std::string& text, const std::string& publicPem, int level) {
  return EncodeCompressed(ZlibCompress(text, level), publicPem);
}

std::string RequestHeader(bool clientDebug, const std::string& phsuppList) {
  std::string h = "\t<reqheader>\r\n";
  const std::pair<const char*, const char*> rows[] = {{"compmanuf", "Sample Maker"},
                                                      {"compmodel", "Model 7 <rev. A&B>"},
                                                      {"isnb", "1"},
                                                      {"cpumodel", "Sample CPU @ 2.40GHz"},
                                                      {"cpusn", "BFEBFBFF000906EA"},
                                                      {"ramamount", "8192"},
                                                      {"mbmodel", "B360M Sample"},
                                                      {"mbsn", "MB-1"},
                                                      {"biosversion", "1.20"},
                                                      {"biossn", "BS-1"},
                                                      {"hddmodel", "Sample SSD"},
                                                      {"hddsn", "SN-1"},
                                                      {"osfullname", "Windows 10 Pro"},
                                                      {"osvers", "10.0"},
                                                      {"osarch", "64"},
                                                      {"oslang", "ENU"},
                                                      {"osuser", "J\xC3\xB6rg"},
                                                      {"ifscale", "125"},
                                                      {"prodsmname", "zel"},
                                                      {"prodvers", "1.0.0.7"},
                                                      {"ifacelang", "English"},
                                                      {"firstrundate", "2026-12-01 10:00:00 GMT+1"},
                                                      {"firstrunflag", "0"},
                                                      {"reqdate", "2026-12-13 01:02:03"},
                                                      {"timezone", "GMT+1"},
                                                      {"affn", ""},
                                                      {"trn", ""},
                                                      {"iid", "0123456789ABCDEF0123456789ABCDEF"}};
  for (const auto& [tag, value] : rows) Row(h, 2, tag, value);
  if (clientDebug) h += "\t\t<clientdebug>1</clientdebug>\r\n";
  Row(h, 2, "phsuppmd5list", phsuppList);
  h += "\t</reqheader>\r\n";
  return h;
}

std::string ScanRequest(const std::vector<TTestDevice>& devices,
                        const std::vector<std::string>* report, const std::string& header) {
  std::string t = "<userreq>\r\n" + header + "\t<devlist>\r\n";
  int id = 0;
  for (const auto& d : devices) {
    ++id;
    t += "\t\t<dev>\r\n";
    Row(t, 3, "id", std::to_string(id));
    Row(t, 3, "devuid", "PCI\\VEN_0000&DEV_0000\\3&11583659&0&" + std::to_string(id));
    Row(t, 3, "cguid",
        d.ClassGuid.empty() ? "{4D36E97D-E325-11CE-BFC1-08002BE10318}" : d.ClassGuid);
    Row(t, 3, "hwid", d.HardwareIds);
    Row(t, 3, "compid", d.CompatibleIds);
    Row(t, 3, "date", d.Date);
    Row(t, 3, "vers", d.Version);
    Row(t, 3, "inffile", "oem12.inf");
    Row(t, 3, "infsect", "Install.NT");
    Row(t, 3, "devname", d.Name);
    Row(t, 3, "venname", "Old Provider");
    Row(t, 3, "clgname", "System devices");
    if (d.WithLastInstall) {
      t += "\t\t\t<liinfo>\r\n";
      Row(t, 4, "rdate", "2025-03-14");
      Row(t, 4, "adate", "2026-12-01");
      Row(t, 4, "rank", "00000000");
      Row(t, 4, "icode", "3758096907");
      Row(t, 4, "imsg", "install failed");
      t += "\t\t\t</liinfo>\r\n";
    }
    Row(t, 3, "instrankint", "4294967295");
    Row(t, 3, "instrankhex", "FFFFFFFF");
    if (d.WithLastInstall)
      Row(t, 3, "tinst", "uid###2025-03-14###00000000###3758096907###install failed###739596");
    t += "\t\t</dev>\r\n\r\n";
  }
  if (report) {
    t += "\t<instrepex>";
    for (const auto& line : *report) t += line + "\r\n";
    t += "\t</instrepex>\r\n\r\n";
  }
  t += "\t</devlist>\r\n</userreq>\r\n";
  return t;
}

std::string DriverRequestText() {
  std::string t = "<userreq>\r\n" + RequestHeader() + "\t<drvreqdata>\r\n";
  Row(t, 2, "dgroup", "Net Card");
  Row(t, 2, "dvendor", "Sample");
  Row(t, 2, "dos", "Windows 10 64-bit");
  Row(t, 2, "dmodel", "X-1");
  Row(t, 2, "ddescr", "\"needs a driver, please\",\"\"");
  t += "\t</drvreqdata>\r\n</userreq>\r\n";
  return t;
}

std::string THttpReply::HeaderValue(const std::string& name) const {
  std::istringstream in(Head);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t colon = line.find(':');
    if (colon != std::string::npos && Lower(line.substr(0, colon)) == Lower(name)) {
      return line.substr(line.find_first_not_of(' ', colon + 1));
    }
  }
  return {};
}

THttpReply Exchange(int port, const std::string& request) {
  THttpReply reply;
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval tv{20, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return reply;
  }
  reply.Connected = true;
  // A reset may reach the send as well as the reads that follow it; either way it is a reset.
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) < 0 &&
      (errno == ECONNRESET || errno == EPIPE)) {
    reply.Reset = true;
  }
  std::string all;
  char buf[16384];
  while (true) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == ECONNRESET) reply.Reset = true;
    if (n <= 0) break;
    all.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  size_t end = all.find("\r\n\r\n");
  if (end == std::string::npos) return reply;
  reply.Head = all.substr(0, end + 2);
  reply.Body = all.substr(end + 4);
  if (reply.Head.size() > 12) reply.Status = std::atoi(reply.Head.c_str() + 9);
  return reply;
}

THttpReply Post(int port, const std::string& target, const std::string& body,
                const std::string& extraHeaders) {
  return Exchange(port, "POST " + target +
                            " HTTP/1.0\r\nHost: 127.0.0.1\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\n" +
                            extraHeaders + "Content-Length: " + std::to_string(body.size()) +
                            "\r\n\r\n" + body);
}

THttpReply Get(int port, const std::string& target, const std::string& extraHeaders) {
  return Exchange(port,
                  "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n");
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string MakeTempDir() {
  char tmpl[] = "/tmp/zel-refsvc-test-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (!dir) throw std::runtime_error("mkdtemp failed");
  return dir;
}

std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  auto le = [](std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  std::string local, central;
  for (const auto& [name, data] : entries) {
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    const uint32_t offset = static_cast<uint32_t>(local.size());
    auto common = [&](std::string& out) {
      le(out, 20, 2);  // version needed
      le(out, 0, 2);   // flags
      le(out, 0, 2);   // stored
      le(out, 0, 4);   // time and date
      le(out, crc, 4);
      le(out, static_cast<uint32_t>(data.size()), 4);
      le(out, static_cast<uint32_t>(data.size()), 4);
      le(out, static_cast<uint32_t>(name.size()), 2);
      le(out, 0, 2);  // extra
    };
    le(local, 0x04034b50, 4);
    common(local);
    local += name + data;
    le(central, 0x02014b50, 4);
    le(central, 20, 2);  // version made by
    common(central);
    le(central, 0, 2);  // comment
    le(central, 0, 2);  // disk
    le(central, 0, 2);  // internal attributes
    le(central, 0, 4);  // external attributes
    le(central, offset, 4);
    central += name;
  }
  std::string out = local + central;
  le(out, 0x06054b50, 4);
  le(out, 0, 4);  // disks
  le(out, static_cast<uint32_t>(entries.size()), 2);
  le(out, static_cast<uint32_t>(entries.size()), 2);
  le(out, static_cast<uint32_t>(central.size()), 4);
  le(out, static_cast<uint32_t>(local.size()), 4);
  le(out, 0, 2);  // comment
  return out;
}

}  // namespace zel::refsvc::test
