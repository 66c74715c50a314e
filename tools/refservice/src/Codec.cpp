#include "Codec.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <cstring>
#include <memory>

namespace zel::refsvc {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int B64Value(char c) {
  const char* p = std::strchr(kB64, c);
  return (c != 0 && p) ? static_cast<int>(p - kB64) : -1;
}

}  // namespace

bool PercentDecode(const std::string& text, bool plusIsSpace, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size()) return false;
      int hi = HexValue(text[i + 1]);
      int lo = HexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return true;
}

std::string PercentEncode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::optional<std::string> FormField(const std::string& body, const std::string& name,
                                     std::string& error) {
  error.clear();
  size_t pos = 0;
  while (pos <= body.size()) {
    size_t end = body.find('&', pos);
    if (end == std::string::npos) end = body.size();
    std::string pair = body.substr(pos, end - pos);
    size_t eq = pair.find('=');
    std::string key = pair.substr(0, eq);
    if (key == name) {
      std::string value;
      if (!PercentDecode(eq == std::string::npos ? "" : pair.substr(eq + 1), true, value)) {
        error = "broken percent escape in form field \"" + name + "\"";
        return std::nullopt;
      }
      return value;
    }
    pos = end + 1;
  }
  return std::nullopt;
}

bool Base64Decode(const std::string& text, std::string& out, std::string& error) {
  out.clear();
  uint32_t acc = 0;
  int bits = 0, group = 0, pad = 0;
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') continue;
    ++chars;
    if (c == '=') {
      ++pad;
      if (pad > 2) {
        error = "Base64 text has more than two padding characters";
        return false;
      }
      ++group;
      if (group == 4) group = 0;
      continue;
    }
    if (pad > 0) {
      error = "Base64 text goes on after its padding (offset " + std::to_string(i) + ")";
      return false;
    }
    int v = B64Value(c);
    if (v < 0) {
      error = "character outside the Base64 alphabet at offset " + std::to_string(i);
      return false;
    }
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
    group = (group + 1) % 4;
  }
  if (chars % 4 != 0) {
    error = "Base64 text length " + std::to_string(chars) + " is not a multiple of four";
    return false;
  }
  return true;
}

std::string Base64Encode(const std::string& bytes) {
  std::string out;
  size_t i = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
    out += kB64[v >> 18];
    out += kB64[(v >> 12) & 63];
    out += kB64[(v >> 6) & 63];
    out += kB64[v & 63];
  }
  size_t rest = bytes.size() - i;
  if (rest == 1) {
    uint32_t v = p[i] << 16;
    out += kB64[v >> 18];
    out += kB64[(v >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    uint32_t v = (p[i] << 16) | (p[i + 1] << 8);
    out += kB64[v >> 18];
    out += kB64[(v >> 12) & 63];
    out += kB64[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

namespace {

// windowBits: 15 zlib only, 15 + 16 gzip only, -15 raw deflate.
bool Inflate(const std::string& data, int windowBits, std::string& out, std::string& error,
             size_t* consumed, size_t limit = std::string::npos) {
  out.clear();
  z_stream zs{};
  if (inflateInit2(&zs, windowBits) != Z_OK) {
    error = "inflate could not start";
    return false;
  }
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  char buf[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    rc = inflate(&zs, Z_NO_FLUSH);
    out.append(buf, sizeof buf - zs.avail_out);
    if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;
    if (out.size() > limit) {
      inflateEnd(&zs);
      error = "inflated data exceeds " + std::to_string(limit) + " bytes";
      return false;
    }
  }
  if (consumed) *consumed = data.size() - zs.avail_in;
  bool ok = rc == Z_STREAM_END;
  if (!ok) {
    error = rc == Z_BUF_ERROR || rc == Z_OK ? std::string("compressed stream is cut short")
                                            : std::string("compressed stream is damaged: ") +
                                                  (zs.msg ? zs.msg : "zlib error " +
                                                                         std::to_string(rc));
  }
  inflateEnd(&zs);
  return ok;
}

}  // namespace

bool ZlibInflate(const std::string& data, std::string& out, std::string& error) {
  size_t consumed = 0;
  // A request is some hundred kilobytes; a stream that inflates far beyond that is refused
  // before it can exhaust memory.
  if (!Inflate(data, 15, out, error, &consumed, kMaxInflated)) return false;
  if (consumed != data.size()) {
    error = std::to_string(data.size() - consumed) + " bytes follow the end of the zlib stream";
    return false;
  }
  return true;
}

bool InflateRaw(const std::string& data, std::string& out, std::string& error) {
  return Inflate(data, -15, out, error, nullptr);
}

std::string GzipCompress(const std::string& data) {
  z_stream zs{};
  deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out;
  out.resize(deflateBound(&zs, data.size()) + 32);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

bool GzipDecompress(const std::string& data, std::string& out) {
  std::string error;
  return Inflate(data, 15 + 16, out, error, nullptr);
}

std::string Md5HexUpper(const std::string& bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_md5(), nullptr);
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    out += kHex[md[i] >> 4];
    out += kHex[md[i] & 15];
  }
  return out;
}

bool IsValidUtf8(const std::string& text, size_t& badOffset) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  for (size_t i = 0; i < n;) {
    unsigned char c = s[i];
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > n) {
      badOffset = i;
      return false;
    }
    uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) {
        badOffset = i;
        return false;
      }
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    bool overlong = (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      badOffset = i;
      return false;
    }
    i += len;
  }
  return true;
}

}  // namespace zel::refsvc
