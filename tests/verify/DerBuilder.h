#pragma once
// Minimal DER for catalog fixtures: an element is its tag, its length and its body.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace zel::test {

using TBytes = std::vector<uint8_t>;

inline TBytes Der(uint8_t tag, const TBytes& body) {
  TBytes out{tag};
  size_t n = body.size();
  if (n < 0x80) {
    out.push_back(static_cast<uint8_t>(n));
  } else {
    TBytes len;
    for (; n > 0; n >>= 8) len.insert(len.begin(), static_cast<uint8_t>(n));
    out.push_back(static_cast<uint8_t>(0x80 | len.size()));
    out.insert(out.end(), len.begin(), len.end());
  }
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

inline TBytes Cat(std::initializer_list<TBytes> parts) {
  TBytes out;
  for (const TBytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline TBytes Seq(std::initializer_list<TBytes> parts) { return Der(0x30, Cat(parts)); }
inline TBytes Set(std::initializer_list<TBytes> parts) { return Der(0x31, Cat(parts)); }
inline TBytes Oid(const TBytes& body) { return Der(0x06, body); }
inline TBytes Octets(const TBytes& body) { return Der(0x04, body); }

const TBytes kSignedDataOid{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
const TBytes kCtlOid{0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x0A, 0x01};
const TBytes kIndirectOid{0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x01, 0x04};
const TBytes kSha1Oid{0x2B, 0x0E, 0x03, 0x02, 0x1A};
const TBytes kSha256Oid{0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};

// The identifier catalogs give a file entry: its hash as UTF-16LE hexadecimal.
inline TBytes WideHexTag(const TBytes& digest) {
  static const char kHex[] = "0123456789ABCDEF";
  TBytes out;
  for (uint8_t b : digest) out.insert(out.end(), {uint8_t(kHex[b >> 4]), 0, uint8_t(kHex[b & 15]), 0});
  return out;
}

// An entry with the digest attribute (SpcIndirectDataContent), or with its tag alone.
inline TBytes Member(const TBytes& digest, const TBytes& alg, bool withAttribute = true) {
  if (!withAttribute) return Seq({Octets(WideHexTag(digest))});
  TBytes indirect = Seq({Seq({Oid({0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x01, 0x0F})}),
                         Seq({Seq({Oid(alg), Der(0x05, {})}), Octets(digest)})});
  return Seq({Octets(WideHexTag(digest)), Set({Seq({Oid(kIndirectOid), Set({indirect})})})});
}

// A catalog around a list of entries; cms wraps the trust list in an octet string.
inline TBytes Catalog(const TBytes& members, bool cms = false) {
  TBytes ctl = Seq({Seq({Oid({0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x0C, 0x01, 0x01})}),
                    Octets({0x11, 0x22}), Der(0x17, TBytes(13, '0')),
                    Seq({Oid({0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x0C, 0x01, 0x02})}),
                    Der(0x30, members)});
  TBytes content = cms ? Octets(ctl) : ctl;
  TBytes signedData = Seq({Der(0x02, {1}), Set({}), Seq({Oid(kCtlOid), Der(0xA0, content)}),
                           Set({})});
  return Seq({Oid(kSignedDataOid), Der(0xA0, signedData)});
}

}  // namespace zel::test
