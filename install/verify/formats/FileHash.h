#pragma once
// The digests a catalog records for its members: the image hash of a PE file (Authenticode:
// the checksum field, the certificate-table entry and the certificate table left out, so that
// signing a file does not change it) and a flat hash of any other file. Pure C++: the bytes come
// from a driver package, read through the source's own handle.
#include <array>
#include <cstdint>
#include <string>

#include "install/formats/ZipReader.h"

namespace zel {

struct TMemberDigests {
  bool Read = false;     // false: the file could not be read to its end
  bool PeImage = false;  // hashed as a PE image; a flat hash otherwise
  std::array<uint8_t, 20> Sha1{};
  std::array<uint8_t, 32> Sha256{};
};

// Where a well-formed PE image keeps what the image hash leaves out.
struct TPeLayout {
  uint64_t ChecksumOffset = 0;   // 4 bytes
  uint64_t CertEntryOffset = 0;  // 8 bytes: the security data-directory entry
  uint64_t CertTableOffset = 0;  // the certificate table (0 with Size 0: none)
  uint64_t CertTableSize = 0;
};
// False for bytes that are not a well-formed PE image (then they are hashed flat): no "MZ",
// the "PE\0\0" header out of the file, an optional header of unknown magic or too short to
// hold the security entry, or a certificate table outside the file.
bool ReadPeLayout(TZipSource& source, TPeLayout& layout);

// Both digests of a member: the image hash for a well-formed PE image, else the flat hash.
TMemberDigests MemberDigests(TZipSource& source);

}  // namespace zel
