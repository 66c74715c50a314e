#pragma once
// Whether a driver catalog (.cat) is signed by someone the machine trusts. Only the signature and
// its certificates are judged here; which files the catalog vouches for is read elsewhere.
#include <string>
#include <vector>

namespace zel {

enum class TSignatureVerdict { Good, BadSignature, Untrusted, Expired };

struct TSignatureCheck {
  TSignatureVerdict Verdict = TSignatureVerdict::BadSignature;
  // The signing certificate's subject (its display name, as Windows shows a signer); empty when
  // the catalog names no certificate it carries.
  std::wstring Signer;
  // Why, in English, for logs and reports: empty for Good.
  std::wstring Detail;
};

// The catalog's PKCS#7 signature: valid for code signing or Windows hardware driver verification,
// chained to a root the machine trusts, an expired signer accepted only inside a valid timestamp.
// Timestamps: a PKCS#9 countersignature or an RFC 3161 token. Raises EOSError only when the
// system has no SHA-2 hash provider (Windows XP before SP3).
TSignatureCheck CheckCatalogSignature(const std::vector<unsigned char>& catalog);

}  // namespace zel
