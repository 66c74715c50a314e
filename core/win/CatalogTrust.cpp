#include "core/win/CatalogTrust.h"

#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/formats/TimeStampInfo.h"
#include "core/win/Crypt.h"
#include "core/win/Error.h"

namespace zel {
namespace {

constexpr DWORD KEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
// A catalog is a signed certificate trust list.
constexpr char KCtlOid[] = "1.3.6.1.4.1.311.10.1";
constexpr char KCodeSigningOid[] = "1.3.6.1.5.5.7.3.3";
constexpr char KDriverVerificationOid[] = "1.3.6.1.4.1.311.10.3.5";
constexpr char KTimeStampingOid[] = "1.3.6.1.5.5.7.3.8";
constexpr char KCounterSignOid[] = "1.2.840.113549.1.9.6";
constexpr char KSigningTimeOid[] = "1.2.840.113549.1.9.5";
constexpr char KMessageDigestOid[] = "1.2.840.113549.1.9.4";
// An RFC 3161 time-stamp token, as signing tools put it beside the signature today.
constexpr char KTimeStampTokenOid[] = "1.3.6.1.4.1.311.3.3.1";
constexpr char KTstInfoOid[] = "1.2.840.113549.1.9.16.1.4";

// The owners below live only as long as one check; nothing of them leaves this file.
class TMsg {
 public:
  explicit TMsg(HCRYPTMSG msg) : F(msg) {}
  ~TMsg() {
    if (F) CryptMsgClose(F);
  }
  TMsg(const TMsg&) = delete;
  TMsg& operator=(const TMsg&) = delete;
  HCRYPTMSG Get() const { return F; }

 private:
  HCRYPTMSG F;
};

class TStore {
 public:
  explicit TStore(HCERTSTORE store) : F(store) {}
  ~TStore() {
    if (F) CertCloseStore(F, 0);
  }
  TStore(const TStore&) = delete;
  TStore& operator=(const TStore&) = delete;
  HCERTSTORE Get() const { return F; }

 private:
  HCERTSTORE F;
};

class TCert {
 public:
  explicit TCert(PCCERT_CONTEXT cert) : F(cert) {}
  ~TCert() {
    if (F) CertFreeCertificateContext(F);
  }
  TCert(const TCert&) = delete;
  TCert& operator=(const TCert&) = delete;
  PCCERT_CONTEXT Get() const { return F; }

 private:
  PCCERT_CONTEXT F;
};

class TChain {
 public:
  TChain() = default;
  ~TChain() {
    if (F) CertFreeCertificateChain(F);
  }
  TChain(const TChain&) = delete;
  TChain& operator=(const TChain&) = delete;
  PCCERT_CHAIN_CONTEXT* Out() { return &F; }
  PCCERT_CHAIN_CONTEXT Get() const { return F; }

 private:
  PCCERT_CHAIN_CONTEXT F = nullptr;
};

// What CryptDecodeObjectEx allocated.
class TDecoded {
 public:
  TDecoded() = default;
  ~TDecoded() {
    if (F) LocalFree(F);
  }
  TDecoded(const TDecoded&) = delete;
  TDecoded& operator=(const TDecoded&) = delete;
  bool Decode(LPCSTR type, const BYTE* data, DWORD size) {
    DWORD got = 0;
    return CryptDecodeObjectEx(KEncoding, type, data, size, CRYPT_DECODE_ALLOC_FLAG, nullptr, &F,
                               &got) != FALSE;
  }
  template <class T>
  const T* As() const {
    return static_cast<const T*>(F);
  }

 private:
  void* F = nullptr;
};

// One message parameter, aligned for the structure it holds; empty when the message has none.
std::vector<ULONGLONG> MsgParam(HCRYPTMSG msg, DWORD type, DWORD index, DWORD* bytes = nullptr) {
  DWORD size = 0;
  if (!CryptMsgGetParam(msg, type, index, nullptr, &size) || size == 0) return {};
  std::vector<ULONGLONG> buf((size + sizeof(ULONGLONG) - 1) / sizeof(ULONGLONG));
  if (!CryptMsgGetParam(msg, type, index, buf.data(), &size)) return {};
  if (bytes) *bytes = size;
  return buf;
}

const CRYPT_ATTRIBUTE* FindAttribute(const CRYPT_ATTRIBUTE* attrs, DWORD count, const char* oid) {
  for (DWORD i = 0; i < count; ++i)
    if (attrs[i].pszObjId && std::strcmp(attrs[i].pszObjId, oid) == 0 && attrs[i].cValue > 0)
      return &attrs[i];
  return nullptr;
}

std::wstring SubjectName(PCCERT_CONTEXT cert) {
  DWORD n = CertGetNameStringW(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
  if (n <= 1) return {};
  std::wstring name(n, L'\0');
  n = CertGetNameStringW(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, &name[0], n);
  name.resize(n > 0 ? n - 1 : 0);
  return name;
}

// The hashes a signer may use; older ones (MD5) are refused. Windows XP SP3's AES provider has
// SHA-2, but the headers show its ids only to builds aimed at SP3 and later.
ALG_ID HashAlgorithm(const char* oid) {
  if (!oid) return 0;
  if (std::strcmp(oid, "1.3.14.3.2.26") == 0) return CALG_SHA1;
  if (std::strcmp(oid, "2.16.840.1.101.3.4.2.1") == 0)
    return ALG_CLASS_HASH | ALG_TYPE_ANY | 12;  // SHA-256
  if (std::strcmp(oid, "2.16.840.1.101.3.4.2.2") == 0)
    return ALG_CLASS_HASH | ALG_TYPE_ANY | 13;  // SHA-384
  if (std::strcmp(oid, "2.16.840.1.101.3.4.2.3") == 0)
    return ALG_CLASS_HASH | ALG_TYPE_ANY | 14;  // SHA-512
  return 0;
}

// The provider that has SHA-2 (on Windows XP SP3 too); one per check.
const TCryptProv& HashProvider() {
  static thread_local TCryptProv prov;
  if (prov.Get() == 0) prov = TCryptProv::Acquire(nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT);
  return prov;
}

std::vector<BYTE> Digest(ALG_ID alg, const BYTE* data, size_t size) {
  TCryptHash hash(HashProvider(), alg);
  hash.HashData(data, size);
  return hash.Value();
}

// Whether a signer's authenticated message digest is the digest of `data`. The signature over
// those attributes proves nothing about the content unless this holds (Wine's crypt32 verifies
// the signature without comparing the digest, so it is done here on every system).
bool DigestMatches(const CMSG_SIGNER_INFO& signer, const BYTE* data, size_t size) {
  ALG_ID alg = HashAlgorithm(signer.HashAlgorithm.pszObjId);
  const CRYPT_ATTRIBUTE* attr =
      FindAttribute(signer.AuthAttrs.rgAttr, signer.AuthAttrs.cAttr, KMessageDigestOid);
  TDecoded expected;
  if (alg == 0 || !attr ||
      !expected.Decode(X509_OCTET_STRING, attr->rgValue[0].pbData, attr->rgValue[0].cbData))
    return false;
  const CRYPT_DATA_BLOB* want = expected.As<CRYPT_DATA_BLOB>();
  std::vector<BYTE> got = Digest(alg, data, size);
  return want->cbData == got.size() && std::equal(got.begin(), got.end(), want->pbData);
}

class TPublicKey {
 public:
  TPublicKey() = default;
  ~TPublicKey() {
    if (F) CryptDestroyKey(F);
  }
  TPublicKey(const TPublicKey&) = delete;
  TPublicKey& operator=(const TPublicKey&) = delete;
  HCRYPTKEY* Out() { return &F; }
  HCRYPTKEY Get() const { return F; }

 private:
  HCRYPTKEY F = 0;
};

// A signer info's signature over its authenticated attributes (DER, as a SET), checked with the
// certificate's public key.
bool AttributesSignedBy(const CMSG_SIGNER_INFO& signer, PCCERT_CONTEXT cert) {
  ALG_ID alg = HashAlgorithm(signer.HashAlgorithm.pszObjId);
  if (alg == 0 || signer.AuthAttrs.cAttr == 0 || signer.EncryptedHash.cbData == 0) return false;
  BYTE* encoded = nullptr;
  DWORD size = 0;
  if (!CryptEncodeObjectEx(KEncoding, PKCS_ATTRIBUTES, &signer.AuthAttrs, CRYPT_ENCODE_ALLOC_FLAG,
                           nullptr, &encoded, &size))
    return false;
  std::vector<BYTE> attrs(encoded, encoded + size);
  LocalFree(encoded);
  TPublicKey key;
  if (!CryptImportPublicKeyInfo(HashProvider().Get(), KEncoding,
                                &cert->pCertInfo->SubjectPublicKeyInfo, key.Out()))
    return false;
  TCryptHash hash(HashProvider(), alg);
  hash.HashData(attrs.data(), attrs.size());
  // CryptoAPI takes signatures least significant byte first.
  std::vector<BYTE> signature(signer.EncryptedHash.pbData,
                              signer.EncryptedHash.pbData + signer.EncryptedHash.cbData);
  std::reverse(signature.begin(), signature.end());
  return CryptVerifySignatureW(hash.Get(), signature.data(), static_cast<DWORD>(signature.size()),
                               key.Get(), nullptr, 0) != FALSE;
}

// The content a signer digests: PKCS#7 digests the DER of a catalog's trust list without its tag
// and length (0x30), CMS the octets inside a token's OCTET STRING (0x04). crypt32 may hand out
// the element whole; bytes that are not one element of that tag are taken as they are.
std::pair<const BYTE*, size_t> ElementValue(const std::vector<ULONGLONG>& param, DWORD size,
                                            BYTE tag) {
  const BYTE* p = reinterpret_cast<const BYTE*>(param.data());
  if (size < 2 || p[0] != tag) return {p, size};
  size_t head = 2, length = p[1];
  if (length & 0x80) {
    size_t n = length & 0x7F;
    if (n == 0 || n > 4 || size < 2 + n) return {p, size};
    length = 0;
    for (size_t i = 0; i < n; ++i) length = (length << 8) | p[2 + i];
    head = 2 + n;
  }
  if (head + length != size) return {p, size};
  return {p + head, length};
}

struct TChainVerdict {
  TSignatureVerdict Verdict;
  std::wstring Detail;
};

bool CertHasUsage(PCCERT_CONTEXT cert, const char* const* usages, size_t count) {
  DWORD size = 0;
  if (!CertGetEnhancedKeyUsage(cert, 0, nullptr, &size)) {
    // No extended key usage at all means "every use" to the chain engine and to us.
    return GetLastError() == static_cast<DWORD>(CRYPT_E_NOT_FOUND);
  }
  std::vector<ULONGLONG> buf((size + sizeof(ULONGLONG) - 1) / sizeof(ULONGLONG));
  auto* eku = reinterpret_cast<CERT_ENHKEY_USAGE*>(buf.data());
  if (!CertGetEnhancedKeyUsage(cert, 0, eku, &size)) return false;
  if (eku->cUsageIdentifier == 0) return GetLastError() == static_cast<DWORD>(CRYPT_E_NOT_FOUND);
  for (DWORD i = 0; i < eku->cUsageIdentifier; ++i)
    for (size_t k = 0; k < count; ++k)
      if (std::strcmp(eku->rgpszUsageIdentifier[i], usages[k]) == 0) return true;
  return false;
}

// Builds the certificate's chain as it stood at `time` (the certificates the catalog carries
// may complete it) and judges it: the root must be one the machine trusts, every certificate
// valid then, and the leaf fit for one of `usages`. No revocation check: a driver install must
// not wait on the network, and most test and vendor chains name no reachable list.
TChainVerdict JudgeChain(PCCERT_CONTEXT cert, HCERTSTORE extra, FILETIME time,
                         const char* const* usages, DWORD usageCount) {
  CERT_CHAIN_PARA para = {};
  para.cbSize = sizeof(para);
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
  para.RequestedUsage.Usage.cUsageIdentifier = usageCount;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = const_cast<LPSTR*>(usages);
  TChain chain;
  if (!CertGetCertificateChain(nullptr, cert, &time, extra, &para, 0, nullptr, chain.Out()))
    return {TSignatureVerdict::Untrusted, L"no certificate chain could be built"};
  DWORD status = chain.Get()->TrustStatus.dwErrorStatus;
  if (status & (CERT_TRUST_IS_NOT_SIGNATURE_VALID | CERT_TRUST_IS_REVOKED | CERT_TRUST_IS_CYCLIC))
    return {TSignatureVerdict::BadSignature, L"a certificate of the chain is not validly signed"};
  if (status & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN))
    return {TSignatureVerdict::Untrusted, L"the chain ends at a root this machine does not trust"};
  if (status & CERT_TRUST_IS_NOT_TIME_VALID)
    return {TSignatureVerdict::Expired, L"a certificate of the chain has expired"};
  // Checked on the leaf ourselves too: the chain engines do not all honour the requested usage.
  if ((status & CERT_TRUST_IS_NOT_VALID_FOR_USAGE) || !CertHasUsage(cert, usages, usageCount))
    return {TSignatureVerdict::BadSignature, L"the certificate is not meant for this use"};
  CERT_CHAIN_POLICY_PARA policy = {};
  policy.cbSize = sizeof(policy);
  CERT_CHAIN_POLICY_STATUS verdict = {};
  verdict.cbSize = sizeof(verdict);
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_BASE, chain.Get(), &policy, &verdict))
    return {TSignatureVerdict::Untrusted, L"the chain policy could not be checked"};
  switch (static_cast<HRESULT>(verdict.dwError)) {
    case S_OK:
      return {TSignatureVerdict::Good, L""};
    case CERT_E_UNTRUSTEDROOT:
    case CERT_E_CHAINING:
    case TRUST_E_CERT_SIGNATURE:
      return {TSignatureVerdict::Untrusted, L"the chain ends at a root this machine does not trust"};
    case CERT_E_EXPIRED:
      return {TSignatureVerdict::Expired, L"a certificate of the chain has expired"};
    default:
      return {TSignatureVerdict::BadSignature, L"the certificate chain is refused by policy"};
  }
}

struct TTimestamp {
  bool Valid = false;
  FILETIME Time = {};
  std::wstring Why;
};

// A PKCS#9 countersignature: the authority's signer info over the signer's encrypted digest,
// with its certificate among the catalog's. Checked by hand: Wine's
// CryptMsgVerifyCountersignatureEncoded refuses every countersignature.
TTimestamp CheckCounterSignature(const CRYPT_ATTR_BLOB& encoded, const CMSG_SIGNER_INFO& signer,
                                 HCERTSTORE store) {
  TTimestamp ts;
  TDecoded info;
  if (!info.Decode(PKCS7_SIGNER_INFO, encoded.pbData, encoded.cbData)) {
    ts.Why = L"its timestamp cannot be read";
    return ts;
  }
  const CMSG_SIGNER_INFO* counterSigner = info.As<CMSG_SIGNER_INFO>();
  CERT_INFO id = {};
  id.Issuer = counterSigner->Issuer;
  id.SerialNumber = counterSigner->SerialNumber;
  TCert tsa(CertGetSubjectCertificateFromStore(store, KEncoding, &id));
  if (!tsa.Get()) {
    ts.Why = L"the timestamp's certificate is not in the catalog";
    return ts;
  }
  if (!DigestMatches(*counterSigner, signer.EncryptedHash.pbData, signer.EncryptedHash.cbData) ||
      !AttributesSignedBy(*counterSigner, tsa.Get())) {
    ts.Why = L"its timestamp does not sign this signature";
    return ts;
  }
  const CRYPT_ATTRIBUTE* when = FindAttribute(counterSigner->AuthAttrs.rgAttr,
                                              counterSigner->AuthAttrs.cAttr, KSigningTimeOid);
  DWORD size = sizeof(ts.Time);
  if (!when || !CryptDecodeObjectEx(KEncoding, PKCS_UTC_TIME, when->rgValue[0].pbData,
                                    when->rgValue[0].cbData, 0, nullptr, &ts.Time, &size)) {
    ts.Why = L"its timestamp carries no time";
    return ts;
  }
  const char* const usages[] = {KTimeStampingOid};
  TChainVerdict chain = JudgeChain(tsa.Get(), store, ts.Time, usages, 1);
  if (chain.Verdict != TSignatureVerdict::Good) {
    ts.Why = L"its timestamp is not trusted: " + chain.Detail;
    return ts;
  }
  ts.Valid = true;
  return ts;
}

// An RFC 3161 token: a signed message of its own whose content (a TSTInfo) holds the hash of
// the signer's encrypted digest and the time. crypt32 reads no TSTInfo before Windows 7 (nor
// does Wine's), so it is read by our own parser once the token's signature holds.
TTimestamp CheckTimeStampToken(const CRYPT_ATTR_BLOB& encoded, const CMSG_SIGNER_INFO& signer) {
  TTimestamp ts;
  ts.Why = L"its timestamp token cannot be read";
  TMsg msg(CryptMsgOpenToDecode(KEncoding, 0, 0, 0, nullptr, nullptr));
  if (!msg.Get() || !CryptMsgUpdate(msg.Get(), encoded.pbData, encoded.cbData, TRUE)) return ts;
  std::vector<ULONGLONG> inner = MsgParam(msg.Get(), CMSG_INNER_CONTENT_TYPE_PARAM, 0);
  std::vector<ULONGLONG> count = MsgParam(msg.Get(), CMSG_SIGNER_COUNT_PARAM, 0);
  if (inner.empty() || std::strcmp(reinterpret_cast<const char*>(inner.data()), KTstInfoOid) != 0 ||
      count.empty() || *reinterpret_cast<const DWORD*>(count.data()) != 1)
    return ts;
  TStore store(CertOpenStore(CERT_STORE_PROV_MSG, KEncoding, 0, 0, msg.Get()));
  std::vector<ULONGLONG> tsaId = MsgParam(msg.Get(), CMSG_SIGNER_CERT_INFO_PARAM, 0);
  DWORD contentSize = 0;
  std::vector<ULONGLONG> content = MsgParam(msg.Get(), CMSG_CONTENT_PARAM, 0, &contentSize);
  std::vector<ULONGLONG> tokenSigner = MsgParam(msg.Get(), CMSG_SIGNER_INFO_PARAM, 0);
  if (!store.Get() || tsaId.empty() || content.empty() || tokenSigner.empty()) return ts;
  TCert tsa(CertGetSubjectCertificateFromStore(store.Get(), KEncoding,
                                               reinterpret_cast<PCERT_INFO>(tsaId.data())));
  if (!tsa.Get()) {
    ts.Why = L"the timestamp's certificate is not in its token";
    return ts;
  }
  auto tstInfo = ElementValue(content, contentSize, 0x04);
  if (!CryptMsgControl(msg.Get(), 0, CMSG_CTRL_VERIFY_SIGNATURE, tsa.Get()->pCertInfo) ||
      !DigestMatches(*reinterpret_cast<const CMSG_SIGNER_INFO*>(tokenSigner.data()), tstInfo.first,
                     tstInfo.second)) {
    ts.Why = L"its timestamp token is not validly signed";
    return ts;
  }
  TTimeStampInfo info;
  if (!ParseTimeStampInfo(tstInfo.first, tstInfo.second, info)) return ts;
  ALG_ID alg = HashAlgorithm(info.HashOid.c_str());
  std::vector<BYTE> stamped;
  if (alg != 0) stamped = Digest(alg, signer.EncryptedHash.pbData, signer.EncryptedHash.cbData);
  if (alg == 0 || stamped != info.Imprint) {
    ts.Why = L"its timestamp does not sign this signature";
    return ts;
  }
  SYSTEMTIME at = {};
  at.wYear = static_cast<WORD>(info.Year);
  at.wMonth = static_cast<WORD>(info.Month);
  at.wDay = static_cast<WORD>(info.Day);
  at.wHour = static_cast<WORD>(info.Hour);
  at.wMinute = static_cast<WORD>(info.Minute);
  at.wSecond = static_cast<WORD>(info.Second);
  if (!SystemTimeToFileTime(&at, &ts.Time)) {
    ts.Why = L"its timestamp carries no valid time";
    return ts;
  }
  const char* const usages[] = {KTimeStampingOid};
  TChainVerdict chain = JudgeChain(tsa.Get(), store.Get(), ts.Time, usages, 1);
  if (chain.Verdict != TSignatureVerdict::Good) {
    ts.Why = L"its timestamp is not trusted: " + chain.Detail;
    return ts;
  }
  ts.Valid = true;
  return ts;
}

// The timestamp that dates the signer's signature: a countersignature, or else a token.
TTimestamp CheckTimestamp(HCRYPTMSG msg, HCERTSTORE store) {
  TTimestamp ts;
  std::vector<ULONGLONG> unauth = MsgParam(msg, CMSG_SIGNER_UNAUTH_ATTR_PARAM, 0);
  std::vector<ULONGLONG> signerParam = MsgParam(msg, CMSG_SIGNER_INFO_PARAM, 0);
  const CRYPT_ATTRIBUTE* counter = nullptr;
  const CRYPT_ATTRIBUTE* token = nullptr;
  if (!unauth.empty()) {
    auto* attrs = reinterpret_cast<const CRYPT_ATTRIBUTES*>(unauth.data());
    counter = FindAttribute(attrs->rgAttr, attrs->cAttr, KCounterSignOid);
    token = FindAttribute(attrs->rgAttr, attrs->cAttr, KTimeStampTokenOid);
  }
  if ((!counter && !token) || signerParam.empty()) {
    ts.Why = L"it carries no timestamp";
    return ts;
  }
  const auto* signer = reinterpret_cast<const CMSG_SIGNER_INFO*>(signerParam.data());
  if (counter) return CheckCounterSignature(counter->rgValue[0], *signer, store);
  return CheckTimeStampToken(token->rgValue[0], *signer);
}

}  // namespace

TSignatureCheck CheckCatalogSignature(const std::vector<unsigned char>& catalog) {
  TSignatureCheck result;
  if (catalog.empty() || catalog.size() > MAXDWORD) {
    result.Detail = L"the catalog is empty";
    return result;
  }
  TMsg msg(CryptMsgOpenToDecode(KEncoding, 0, 0, 0, nullptr, nullptr));
  if (!msg.Get() || !CryptMsgUpdate(msg.Get(), catalog.data(), static_cast<DWORD>(catalog.size()),
                                    TRUE)) {
    result.Detail = L"the catalog is not a signed message";
    return result;
  }
  std::vector<ULONGLONG> type = MsgParam(msg.Get(), CMSG_TYPE_PARAM, 0);
  if (type.empty() || *reinterpret_cast<const DWORD*>(type.data()) != CMSG_SIGNED) {
    result.Detail = L"the catalog is not a signed message";
    return result;
  }
  std::vector<ULONGLONG> inner = MsgParam(msg.Get(), CMSG_INNER_CONTENT_TYPE_PARAM, 0);
  if (inner.empty() || std::strcmp(reinterpret_cast<const char*>(inner.data()), KCtlOid) != 0) {
    result.Detail = L"the signed content is not a catalog";
    return result;
  }
  // A catalog has one signer; a second one would be judged by nobody, so it is refused.
  std::vector<ULONGLONG> count = MsgParam(msg.Get(), CMSG_SIGNER_COUNT_PARAM, 0);
  if (count.empty() || *reinterpret_cast<const DWORD*>(count.data()) != 1) {
    result.Detail = L"the catalog does not have exactly one signer";
    return result;
  }
  TStore store(CertOpenStore(CERT_STORE_PROV_MSG, KEncoding, 0, 0, msg.Get()));
  std::vector<ULONGLONG> signerId = MsgParam(msg.Get(), CMSG_SIGNER_CERT_INFO_PARAM, 0);
  if (!store.Get() || signerId.empty()) {
    result.Detail = L"the catalog's signer cannot be read";
    return result;
  }
  TCert signer(CertGetSubjectCertificateFromStore(store.Get(), KEncoding,
                                                  reinterpret_cast<PCERT_INFO>(signerId.data())));
  if (!signer.Get()) {
    result.Detail = L"the signing certificate is not in the catalog";
    return result;
  }
  result.Signer = SubjectName(signer.Get());
  DWORD contentSize = 0;
  std::vector<ULONGLONG> content = MsgParam(msg.Get(), CMSG_CONTENT_PARAM, 0, &contentSize);
  std::vector<ULONGLONG> signerInfo = MsgParam(msg.Get(), CMSG_SIGNER_INFO_PARAM, 0);
  if (content.empty() || signerInfo.empty()) {
    result.Detail = L"the catalog's signer cannot be read";
    return result;
  }
  auto digested = ElementValue(content, contentSize, 0x30);
  if (!CryptMsgControl(msg.Get(), 0, CMSG_CTRL_VERIFY_SIGNATURE, signer.Get()->pCertInfo) ||
      !DigestMatches(*reinterpret_cast<const CMSG_SIGNER_INFO*>(signerInfo.data()),
                     digested.first, digested.second)) {
    result.Detail = L"the signature does not match the catalog's content";
    return result;
  }

  FILETIME when;
  GetSystemTimeAsFileTime(&when);
  if (CertVerifyTimeValidity(&when, signer.Get()->pCertInfo) != 0) {
    // Signed while the certificate was valid is as good as valid, but only a timestamp proves when.
    TTimestamp ts = CheckTimestamp(msg.Get(), store.Get());
    if (!ts.Valid) {
      result.Verdict = TSignatureVerdict::Expired;
      result.Detail = L"the signing certificate is not valid now and " + ts.Why;
      return result;
    }
    if (CertVerifyTimeValidity(&ts.Time, signer.Get()->pCertInfo) != 0) {
      result.Verdict = TSignatureVerdict::Expired;
      result.Detail = L"the timestamp lies outside the signing certificate's validity";
      return result;
    }
    when = ts.Time;
  }
  const char* const usages[] = {KCodeSigningOid, KDriverVerificationOid};
  TChainVerdict chain = JudgeChain(signer.Get(), store.Get(), when, usages, 2);
  result.Verdict = chain.Verdict;
  result.Detail = chain.Detail;
  return result;
}

}  // namespace zel
