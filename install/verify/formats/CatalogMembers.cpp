/*
 * Reads the file digests out of a catalog's bytes with a strict DER reader. TDer is a cursor over
 * one parent's body: Next and Expect pull one element, and Inside opens a child cursor one level
 * deeper, so every read stays inside its parent and nesting depth is capped. ReadCatalogMembers
 * descends the signed-data wrapper to the trust list, ReadTrustList steps over the list's fixed
 * fields to its subjects, and ReadMember turns each subject into a tag plus, where found, an
 * algorithm and digest. Any malformed input throws EDer, which ReadCatalogMembers turns into Error
 * with an empty list; CatalogHasDigest then searches a list.
 */
#include "install/verify/formats/CatalogMembers.h"

#include <cstring>
#include <stdexcept>

namespace zel {
namespace {

const uint8_t kOidSignedData[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
const uint8_t kOidCtl[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x0A, 0x01};
const uint8_t kOidIndirectData[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x01, 0x04};
const uint8_t kOidSha1[] = {0x2B, 0x0E, 0x03, 0x02, 0x1A};
const uint8_t kOidSha256[] = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};

constexpr uint8_t kSequence = 0x30, kSet = 0x31, kOid = 0x06, kOctets = 0x04, kInteger = 0x02;
constexpr uint8_t kUtcTime = 0x17, kGenTime = 0x18, kCtx0 = 0xA0;
// Checked by the TDer constructor: a cursor opened more than this many Inside levels below the top
// cursor (depth 0) throws.
constexpr int kMaxDepth = 32;
// ReadTrustList throws once the output already holds this many entries.
constexpr size_t kMaxMembers = 1000000;

// Every parse failure is thrown as this type; only ReadCatalogMembers catches it, and its message
// becomes the list's Error.
struct EDer : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Body points into the caller's buffer, so an element is valid only while those bytes live; its
// Len bytes were checked to lie inside the parent.
struct TElem {
  uint8_t Tag = 0;
  const uint8_t* Body = nullptr;
  size_t Len = 0;
};

// A run of DER elements inside one parent.
class TDer {
 public:
  TDer(const uint8_t* p, size_t n, int depth) : FP(p), FEnd(p + n), FDepth(depth) {
    if (depth > kMaxDepth) throw EDer("nested too deep");
  }
  bool AtEnd() const { return FP == FEnd; }
  uint8_t PeekTag() const {
    if (AtEnd()) throw EDer("element missing");
    return *FP;
  }
  // Reads one tag-length-value and moves past it. The length is short form below 0x80, or 0x80|n
  // followed by n big-endian bytes with n from 1 to 4, so Len fits 32 bits. Example: 82 01 00
  // gives Len 256 and pos 4; 81 7F and 82 00 FF throw because a shorter form exists.
  TElem Next() {
    size_t left = static_cast<size_t>(FEnd - FP);
    if (left < 2) throw EDer("element cut short");
    TElem e;
    e.Tag = FP[0];
    if ((e.Tag & 0x1F) == 0x1F) throw EDer("high tag numbers are not used here");
    size_t pos = 2;
    uint8_t first = FP[1];
    if (first < 0x80) {
      e.Len = first;
    } else {
      size_t n = first & 0x7F;
      if (n == 0) throw EDer("indefinite length");
      if (n > 4 || left < 2 + n) throw EDer("length field too long");
      if (FP[2] == 0) throw EDer("length not in its shortest form");
      for (size_t i = 0; i < n; ++i) e.Len = e.Len << 8 | FP[2 + i];
      if (e.Len < 0x80) throw EDer("length not in its shortest form");
      pos += n;
    }
    // left >= pos holds here because the long form was checked against left, so the subtraction
    // cannot wrap.
    if (e.Len > left - pos) throw EDer("element longer than its parent");
    e.Body = FP + pos;
    FP += pos + e.Len;
    return e;
  }
  TElem Expect(uint8_t tag) {
    TElem e = Next();
    if (e.Tag != tag) throw EDer("unexpected element");
    return e;
  }
  // The child spans only e's body, and the depth check runs in the constructor.
  TDer Inside(const TElem& e) const { return TDer(e.Body, e.Len, FDepth + 1); }
  int Depth() const { return FDepth; }

 private:
  const uint8_t* FP;
  const uint8_t* FEnd;
  int FDepth;
};

template <size_t N>
bool IsOid(const TElem& e, const uint8_t (&oid)[N]) {
  // Whole encodings are compared, so an OID that merely starts with these bytes does not match.
  return e.Tag == kOid && e.Len == N && memcmp(e.Body, oid, N) == 0;
}

TDigestAlg AlgOf(const TElem& oid) {
  if (IsOid(oid, kOidSha1)) return TDigestAlg::Sha1;
  if (IsOid(oid, kOidSha256)) return TDigestAlg::Sha256;
  return TDigestAlg::Unknown;
}

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return -1;
}

// The identifier is UTF-16LE text for the entries catalogs make ("3F2A..."); raw bytes are
// shown as hexadecimal.
std::wstring TagText(const TElem& id) {
  std::wstring text;
  // The identifier is text only when it is whole UTF-16LE units, each printable ASCII, with an
  // optional closing NUL. Any other unit, a NUL inside it or an odd length switches to
  // hexadecimal. Example: bytes 33 00 46 00 give "3F"; bytes 3F 2A give "3F2A".
  bool utf16 = id.Len % 2 == 0 && id.Len > 0;
  for (size_t i = 0; utf16 && i < id.Len; i += 2) {
    wchar_t c = static_cast<wchar_t>(id.Body[i] | id.Body[i + 1] << 8);
    if (c == 0 && i + 2 == id.Len) break;  // a closing NUL
    if (c < 0x20 || c > 0x7E) utf16 = false;
    else text += c;
  }
  if (utf16) return text;
  static const wchar_t kDigits[] = L"0123456789ABCDEF";
  text.clear();
  for (size_t i = 0; i < id.Len; ++i) {
    text += kDigits[id.Body[i] >> 4];
    text += kDigits[id.Body[i] & 15];
  }
  return text;
}

// SpcIndirectDataContent: { data { type, value }, DigestInfo { algorithm, digest } }.
void ReadIndirectData(const TDer& outer, const TElem& value, TCatalogMember& m) {
  TDer content = outer.Inside(value);
  content.Expect(kSequence);  // the data: its kind of file, not needed here
  TDer info = content.Inside(content.Expect(kSequence));
  TDer alg = info.Inside(info.Expect(kSequence));
  // An unrecognized algorithm leaves Alg Unknown while Digest is still filled; CatalogHasDigest
  // never matches such an entry.
  m.Alg = AlgOf(alg.Expect(kOid));
  TElem digest = info.Expect(kOctets);
  m.Digest.assign(digest.Body, digest.Body + digest.Len);
}

TCatalogMember ReadMember(const TDer& list, const TElem& subject) {
  TDer s = list.Inside(subject);
  TCatalogMember m;
  TElem id = s.Expect(kOctets);
  m.Tag = TagText(id);
  if (!s.AtEnd()) {
    TDer attrs = s.Inside(s.Expect(kSet));
    while (!attrs.AtEnd()) {
      TDer attr = attrs.Inside(attrs.Expect(kSequence));
      TElem type = attr.Expect(kOid);
      TDer values = attr.Inside(attr.Expect(kSet));
      // Other attributes are checked only for shape, then skipped. Only the first value of an
      // indirect-data attribute is read, and a later such attribute overwrites the digest.
      if (!IsOid(type, kOidIndirectData)) continue;
      ReadIndirectData(values, values.Expect(kSequence), m);
    }
    if (!s.AtEnd()) throw EDer("trailing data in an entry");
  }
  // An entry without its digest attribute still names the hash in its identifier.
  if (m.Digest.empty() && (m.Tag.size() == 40 || m.Tag.size() == 64)) {
    // 40 or 64 hex digits are 20 or 32 bytes. Example: a raw 20-byte identifier comes out of
    // TagText as 40 hex digits and is read back here as a SHA-1 digest. A non-hex character
    // returns the entry with no digest.
    std::vector<uint8_t> d;
    for (size_t i = 0; i + 1 < m.Tag.size(); i += 2) {
      int hi = HexValue(m.Tag[i]), lo = HexValue(m.Tag[i + 1]);
      if (hi < 0 || lo < 0) return m;
      d.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    m.Digest = d;
    m.Alg = d.size() == 20 ? TDigestAlg::Sha1 : TDigestAlg::Sha256;
  }
  return m;
}

// CertificateTrustList: subjectUsage, [listIdentifier], [sequenceNumber], thisUpdate,
// [nextUpdate], subjectAlgorithm, [trustedSubjects], [0] extensions.
void ReadTrustList(TDer ctl, std::vector<TCatalogMember>& out) {
  ctl.Expect(kSequence);
  // The optional fields are recognized only by their tags, so a list identifier must be an octet
  // string and a sequence number an integer.
  if (!ctl.AtEnd() && ctl.PeekTag() == kOctets) ctl.Next();
  if (!ctl.AtEnd() && ctl.PeekTag() == kInteger) ctl.Next();
  uint8_t t = ctl.PeekTag();
  if (t != kUtcTime && t != kGenTime) throw EDer("trust list without its date");
  ctl.Next();
  // PeekTag throws if the list ends here, since subjectAlgorithm must still follow.
  t = ctl.PeekTag();
  if (t == kUtcTime || t == kGenTime) ctl.Next();
  ctl.Expect(kSequence);
  // subjectAlgorithm has just been read, so a further sequence can only be the subjects.
  if (!ctl.AtEnd() && ctl.PeekTag() == kSequence) {
    TDer subjects = ctl.Inside(ctl.Next());
    while (!subjects.AtEnd()) {
      if (out.size() >= kMaxMembers) throw EDer("too many entries");
      out.push_back(ReadMember(subjects, subjects.Expect(kSequence)));
    }
  }
  // The extensions are skipped whole; anything after them fails.
  if (!ctl.AtEnd() && ctl.PeekTag() == kCtx0) ctl.Next();
  if (!ctl.AtEnd()) throw EDer("trailing data in the trust list");
}

}  // namespace

// Input over the size limit returns before parsing. On any failure Members is emptied and Ok stays
// false, so a caller never sees a partial list.
TCatalogList ReadCatalogMembers(const uint8_t* data, size_t size) {
  TCatalogList r;
  if (size > kMaxCatalogSize) {
    r.Error = L"catalog too large";
    return r;
  }
  try {
    // Exactly one element must fill the whole buffer.
    TDer top(data, size, 0);
    TElem ciElem = top.Expect(kSequence);
    if (!top.AtEnd()) throw EDer("trailing data after the catalog");
    TDer ci = top.Inside(ciElem);
    if (!IsOid(ci.Expect(kOid), kOidSignedData)) throw EDer("not a PKCS#7 signed-data");
    TDer wrap = ci.Inside(ci.Expect(kCtx0));
    TDer sd = wrap.Inside(wrap.Expect(kSequence));
    // The version and the digest algorithms are checked only by their tags.
    sd.Expect(kInteger);
    sd.Expect(kSet);
    TDer encap = sd.Inside(sd.Expect(kSequence));
    if (!IsOid(encap.Expect(kOid), kOidCtl)) throw EDer("content is not a certificate trust list");
    TDer content = encap.Inside(encap.Expect(kCtx0));
    // PKCS#7 puts the list there itself; CMS wraps it in an octet string.
    TElem inner = content.Next();
    if (inner.Tag == kOctets) {
      TDer wrapped = content.Inside(inner);
      TElem list = wrapped.Expect(kSequence);
      if (!wrapped.AtEnd()) throw EDer("trailing data after the trust list");
      ReadTrustList(wrapped.Inside(list), r.Members);
    } else if (inner.Tag == kSequence) {
      ReadTrustList(content.Inside(inner), r.Members);
    } else {
      throw EDer("unexpected element");
    }
    r.Ok = true;
  } catch (const EDer& e) {
    r.Members.clear();
    std::string m = e.what();
    // The messages are ASCII, so widening each char keeps them intact.
    r.Error.assign(m.begin(), m.end());
  }
  return r;
}

bool CatalogHasDigest(const TCatalogList& list, const std::array<uint8_t, 20>& sha1,
                      const std::array<uint8_t, 32>& sha256) {
  // Entries of Unknown algorithm, or with a digest of the wrong length, never match; the first
  // match ends the search.
  for (const TCatalogMember& m : list.Members) {
    if (m.Alg == TDigestAlg::Sha1 && m.Digest.size() == 20 &&
        memcmp(m.Digest.data(), sha1.data(), 20) == 0)
      return true;
    if (m.Alg == TDigestAlg::Sha256 && m.Digest.size() == 32 &&
        memcmp(m.Digest.data(), sha256.data(), 32) == 0)
      return true;
  }
  return false;
}

}  // namespace zel
