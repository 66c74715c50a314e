#include "Hostile.h"

#include <chrono>
#include <thread>

#include "Codec.h"

namespace zel::refsvc {
namespace {

std::string Head(const std::string& statusLine, const std::string& extra) {
  return statusLine + "\r\nContent-Type: text/xml; charset=utf-8\r\n" + extra +
         "Connection: close\r\n\r\n";
}

std::string Length(uint64_t n) { return "Content-Length: " + std::to_string(n) + "\r\n"; }

std::string Repeat(const std::string& piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Built once: compressing 128 MiB takes a moment.
const std::string& GzipBomb() {
  static const std::string bomb = GzipCompress(std::string(128u << 20, '\0'));
  return bomb;
}

bool SendCounted(THttpConnection& conn, const std::string& body, uint64_t& sent) {
  if (!conn.Send(body)) return false;
  sent += body.size();
  return true;
}

}  // namespace

int SendHostileAnswer(const std::string& mode, const std::string& answer, THttpConnection& conn,
                      uint64_t& sent, const std::function<bool()>& stopping) {
  sent = 0;
  const std::string ok = "HTTP/1.0 200 OK";
  if (mode == "huge") {
    const std::string body = "<errcode>0</errcode>" + Repeat(std::string(1023, ' ') + "\n", 20 << 10);
    conn.Send(Head(ok, ""));
    SendCounted(conn, body, sent);
    return 200;
  }
  if (mode == "gzip_bomb") {
    conn.Send(Head(ok, "Content-Encoding: gzip\r\n" + Length(GzipBomb().size())));
    SendCounted(conn, GzipBomb(), sent);
    return 200;
  }
  if (mode == "long_length") {
    conn.Send(Head(ok, Length(answer.size() * 2)));
    SendCounted(conn, answer, sent);
    return 200;
  }
  if (mode == "short_length") {
    const std::string body = GzipCompress(answer);
    conn.Send(Head(ok, "Content-Encoding: gzip\r\n" + Length(body.size() / 2)));
    SendCounted(conn, body, sent);
    return 200;
  }
  if (mode == "trickle") {
    conn.Send(Head(ok, Length(answer.size())));
    for (char c : answer) {
      for (int i = 0; i < 20 && !stopping(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (stopping() || !SendCounted(conn, std::string(1, c), sent)) break;
    }
    return 200;
  }
  std::string body;
  std::string status = ok;
  if (mode == "many_items") {
    body = "<errcode>0</errcode><dage>30</dage>" + Repeat("<dev><date></date></dev>", 300000);
  } else if (mode == "far_values") {
    body = "<errcode>0</errcode>" + Repeat("<dev></dev>", 200000) +
           "<dev><id>1</id><date>2020-01-01</date><vers>1</vers><vendor>v</vendor>"
           "<iddrv>1</iddrv><hwid>h</hwid><inffile>i</inffile><url>" +
           std::string(1 << 20, 'u') +
           "</url><fsize>1</fsize><fhash>h</fhash><rank>1</rank><sorder>1</sorder>"
           "<iorder>1</iorder></dev>";
  } else if (mode == "big_numbers") {
    body = "<errcode>99999999999</errcode><dage>30</dage><dev><id>4294967297</id></dev>";
  } else if (mode == "nan_fields") {
    body = "<errcode>abc</errcode><interrcode>x</interrcode><dage>zz9</dage>"
           "<dev><id>one</id></dev>";
  } else if (mode == "bad_status") {
    status = "HTTP/1.0 99999999999 OK";
    body = answer;
  } else {
    status = "HTTP/1.0 500 Internal Server Error";
    body = "unknown hostile mode\n";
  }
  conn.Send(Head(status, Length(body.size())));
  SendCounted(conn, body, sent);
  return status == ok ? 200 : 500;
}

}  // namespace zel::refsvc
