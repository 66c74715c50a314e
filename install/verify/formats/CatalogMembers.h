#pragma once
// The member list of a driver catalog: a PKCS#7 SignedData whose content is a certificate
// trust list, one entry per file hash. Only the list is read here; whether the signature holds
// is the platform's question. The bytes come from the network, so the DER reading is strict
// (definite lengths in their shortest form, every element inside its parent, a bounded depth
// and size) and fuzzed.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zel {

enum class TDigestAlg { Unknown, Sha1, Sha256 };

struct TCatalogMember {
  std::wstring Tag;  // the entry's identifier as text (the hash in hexadecimal, for files)
  TDigestAlg Alg = TDigestAlg::Unknown;
  std::vector<uint8_t> Digest;
};

struct TCatalogList {
  bool Ok = false;
  std::wstring Error;  // why not, in English, for the log
  std::vector<TCatalogMember> Members;
};

constexpr size_t kMaxCatalogSize = 64u * 1024 * 1024;

TCatalogList ReadCatalogMembers(const uint8_t* data, size_t size);

// True when the list holds an entry with this digest (of either algorithm).
bool CatalogHasDigest(const TCatalogList& list, const std::array<uint8_t, 20>& sha1,
                      const std::array<uint8_t, 32>& sha256);

}  // namespace zel
