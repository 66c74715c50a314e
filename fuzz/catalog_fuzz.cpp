// A catalog arrives in a package from the network: its DER must be read strictly and safely,
// whatever the bytes, and every digest it yields must be usable.
#include <cstddef>
#include <cstdint>

#include "install/verify/formats/CatalogMembers.h"
#include "install/verify/formats/FileHash.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zel;
  TCatalogList list = ReadCatalogMembers(data, size);
  std::array<uint8_t, 20> sha1{};
  std::array<uint8_t, 32> sha256{};
  for (const TCatalogMember& m : list.Members)
    if (m.Alg == TDigestAlg::Sha1 && m.Digest.size() == 20)
      std::copy(m.Digest.begin(), m.Digest.end(), sha1.begin());
  CatalogHasDigest(list, sha1, sha256);
  // The same bytes as a package file: the PE reading is fed from outside too.
  TZipMemorySource src(data, size);
  MemberDigests(src);
  return 0;
}
